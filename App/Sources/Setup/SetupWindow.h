#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class SpeechModelDownloads;
class HotkeyController;
class Permissions;


// Shows the first-run setup window and the ready window that follows it, and records that
// setup is complete. One window of this controller is on screen at a time: each show() replaces
// whatever it shows with a fresh setup window on the plan's first step. Finishing a first run
// stores "setupComplete", switches opening at login on once, runs onFinish and shows the ready
// window; however that window closes, the welcome counts as seen and onReadyClosed runs, once.
// Closing the setup window itself changes nothing (a running download goes on).
class SetupWindow : public QObject
{
    Q_OBJECT

public:
    SetupWindow(Permissions &permissions, HotkeyController &hotkeys, SpeechModelDownloads &downloads,
                std::function<void()> onFinish, QObject *parent = nullptr);
    ~SetupWindow() override;

    // Run when the ready window that follows setup closes.
    std::function<void()> onReadyClosed;

    // True from the moment the ready window is made until it closes.
    static bool isShowingReady();

    void show();
    void finishSetup();

    // The window on screen (or the last one, once closed): the setup window or the ready window.
    QWidget *window() const { return m_window; }

    // The setup window's size on a screen with this much room: 720 × 660, kept 40 inside it.
    static QSize setupSize(const QSize &available);
    // The setup window's title, which the window manager shows (it tells it from the main
    // window in the taskbar), and the ready window's.
    static QString windowTitle();
    static QString readyTitle();

private:
    void present(QWidget *content, const QString &title, std::optional<QSize> size, bool ready);
    void readyClosed();

    Permissions &m_permissions;
    HotkeyController &m_hotkeys;
    SpeechModelDownloads &m_downloads;
    std::function<void()> m_onFinish;
    QPointer<QWidget> m_window;
};
