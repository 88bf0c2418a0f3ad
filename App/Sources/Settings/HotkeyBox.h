#pragma once

#include "HotkeyKit/Hotkey.h"

#include <QWidget>

#include <optional>

class HotkeyController;
class QAbstractButton;
class QLabel;

// Shows the current hotkey in a box; a click on the box starts (or cancels) the recording of a
// new one by the hotkey controller. Under the box: the controller's warning about the last
// recorded hotkey, and, after a click that could not start a recording, why. All recording
// logic lives in the controller; the box only shows its state and forwards the click.
//
// The box is as wide recording as it is idle: wide enough for the recording prompt.
//
// The box never takes the focus on a click, so the text field the user was typing in keeps it.
class HotkeyBox : public QWidget
{
    Q_OBJECT

public:
    explicit HotkeyBox(HotkeyController &hotkeys, QWidget *parent = nullptr);

    // The least width of the box (150 unless set); it is wider only for a name that needs it.
    void setFieldWidth(int width);

    QAbstractButton *box() const { return m_box; }
    QLabel *warningLabel() const { return m_warning; }
    QLabel *noticeLabel() const { return m_notice; }

    static QString recordingText();
    static QString accessibleName(bool recording, const Hotkey &hotkey);
    static QString accessibleHint(bool recording);
    static QString needsX11Text();

private:
    void refresh();

    HotkeyController &m_hotkeys;
    QAbstractButton *m_box = nullptr;
    QLabel *m_warning = nullptr;
    QLabel *m_notice = nullptr;
    std::optional<Hotkey> m_shown;
};
