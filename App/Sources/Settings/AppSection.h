#pragma once

#include "Settings/SettingsSection.h"

class SegmentedControl;
class SymbolLabel;
class Switch;

// The "App" section: the appearance (the whole application follows it at once), opening at
// login through the desktop's autostart entry, and the taskbar entry, which stays on when the
// desktop has no tray to reach the window from (the reason stands under its row).
class AppSection : public SettingsSection
{
    Q_OBJECT

public:
    explicit AppSection(QWidget *parent = nullptr);

    SegmentedControl *appearancePicker() const { return m_appearance; }
    Switch *openAtLoginSwitch() const { return m_openAtLogin; }
    SymbolLabel *loginRefusedLabel() const { return m_loginRefused; }
    Switch *taskbarSwitch() const { return m_taskbar; }
    SymbolLabel *noTrayLabel() const { return m_noTray; }

    static QString loginRefusedText();
    static QString noTrayText();

private:
    void showAppearance();
    void openAtLoginSwitched(bool on);
    void taskbarSwitched(bool on);

    SegmentedControl *m_appearance = nullptr;
    Switch *m_openAtLogin = nullptr;
    SymbolLabel *m_loginRefused = nullptr;
    Switch *m_taskbar = nullptr;
    SymbolLabel *m_noTray = nullptr;
};
