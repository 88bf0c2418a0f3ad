#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class AppActions;
class DictationSession;
class FloatingButton;
class HotkeyController;
class MainWindow;
class ModelContainer;
class Permissions;
class SetupWindow;
class StatusMenu;
class TemporaryRecordings;
class QMenu;
class QSystemTrayIcon;

// Starts the application and holds its long-lived objects for the life of the process: opens
// the store, runs the start-up steps in their fixed order, builds the session, the hotkey
// controller, the floating button, the main window, the setup window and the tray menu, runs
// the permission
// and retention timers, routes opened files to the Files page, and answers reopen and quit.
// Main thread only.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Creates the permissions (their first reading starts at once) and opens the store: the
    // demo store in demo-data mode, else the store file; either failing, a memory-only store.
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // This process was started as a login item ("--autostart"); decided once at launch.
    static bool launchedAtLogin();
    static void setLaunchedAtLogin(bool atLogin);

    // Files handed to the application: queued, then the Files page (or, during launch, noted).
    // `leftOut` files beyond the bound of one hand-over were not taken; the user is told.
    void open(const QList<QUrl> &urls, qsizetype leftOut = 0);
    // The start-up sequence.
    void didFinishLaunching();
    // A second launch or the desktop asked for the application.
    void reopen();
    // The quit steps: a dictation in progress is kept (its record written, the wait bounded),
    // and media that a dictation paused is resumed.
    void willTerminate();

    Permissions &permissions() { return *m_permissions; }
    ModelContainer &container() { return *m_container; }
    DictationSession &session();
    HotkeyController &hotkeys();
    FloatingButton &floatingButton();
    MainWindow &mainWindow();
    SetupWindow *setup() const { return m_setup.get(); }
    StatusMenu *statusMenu() const { return m_statusMenu.get(); }
    bool isLaunchFinished() const { return m_launchFinished; }

Q_SIGNALS:
    // The first window was chosen at the end of launch: "setup", "files", "home" or "none".
    void firstWindowChosen(const QString &window);

private:
    void openStore();
    void buildActions();
    void finishLaunch();
    void permissionTick();
    void retentionTick();
    // The sweeps of launch and of the hourly timer.
    void sweep(bool launching);
    void toggleFromFloatingButton();
    void chooseFirstWindow();
    void buildStatusMenu();

    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<ModelContainer> m_container;
    // While history lives in memory only, its recordings live as long as the run.
    std::unique_ptr<TemporaryRecordings> m_temporaryRecordings;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<FloatingButton> m_floatingButton;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<SetupWindow> m_setup;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<StatusMenu> m_statusMenu;
    std::unique_ptr<AppActions> m_actions;
    QTimer m_permissionTimer;
    QTimer m_retentionTimer;
    bool m_launchFinished = false;
    bool m_openedFilesAtLaunch = false;
};
