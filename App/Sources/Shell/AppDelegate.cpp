#include "Shell/AppDelegate.h"

#include "CaptureKit/MediaPause.h"
#include "CleanupKit/Cleanup.h"
#include "HotkeyKit/HotkeyController.h"
#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/FocusReturn.h"
#include "InsertKit/FocusTracker.h"
#include "IntakeKit/ReceivedFiles.h"
#include "Pages/HistoryModel.h"
#include "Services/AppActions.h"
#include "Services/AppTheme.h"
#include "Services/HistoryStore.h"
#include "Services/OpenAtLogin.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Services/ShowHelpRequest.h"
#include "Services/ShowSettingsRequest.h"
#include "Services/Updater.h"
#include "Services/WaylandSession.h"
#include "Session/DictationSession.h"
#include "Session/QuitKeeping.h"
#include "Setup/SetupWindow.h"
#include "Shell/FloatingButton.h"
#include "Shell/MainWindow.h"
#include "Shell/KeptFiles.h"
#include "Shell/SingleInstance.h"
#include "Shell/StatusMenu.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/Defaults.h"
#include "Store/DemoMode.h"
#include "Store/ModelContainer.h"
#include "Store/RecordingJournal.h"
#include "Store/Retention.h"
#include "Store/StoreError.h"
#include "Store/TemporaryRecordings.h"
#include "Store/Vocabulary.h"
#include "Store/WendlowStore.h"
#include "Surfaces/MainPages.h"
#include "Surfaces/Notice.h"
#include "Utils/Clock.h"
#include "Utils/Log.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

namespace {

bool atLogin = false;

constexpr int permissionTickMs = 1000;
constexpr int retentionTickMs = 3600 * 1000;
// The longest a quit waits for a dictation in progress to be kept: a hung sound server or store
// never holds the quit up for longer.
constexpr int quitKeepMs = 3000;

} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_permissions(std::make_unique<Permissions>())
{
    m_permissions->refresh();
    // Insertion and the field readings answer from the probe's reading rather than asking the
    // accessibility bus on the main thread.
    AccessibilityAccess::setReading([permissions = m_permissions.get()]() -> std::optional<bool> {
        if (!permissions->hasReading())
            return std::nullopt;
        return permissions->accessibility();
    });
    openStore();
}

AppDelegate::~AppDelegate()
{
    AccessibilityAccess::setReading({});
}

bool AppDelegate::launchedAtLogin()
{
    return atLogin;
}

void AppDelegate::setLaunchedAtLogin(bool value)
{
    atLogin = value;
}

void AppDelegate::openStore()
{
    std::optional<StoreError> refusal;
    try {
        m_container = DemoMode::isOn() ? DemoMode::container() : WendlowStore::container(false);
        return;
    } catch (const StoreError &error) {
        refusal = error;
    }
    try {
        m_container = WendlowStore::container(true);
        HistoryStore::refused(*refusal);
    } catch (const StoreError &error) {
        qFatal("Wendlow cannot run without a store: %s", error.what());
    }
}

DictationSession &AppDelegate::session()
{
    if (!m_session) {
        m_session = std::make_unique<DictationSession>(m_container->mainContext());
        // The start check answers from the probe's reading, not from the sound server itself.
        m_session->setMicrophoneCheck([permissions = m_permissions.get()]() -> std::optional<bool> {
            if (!permissions->hasReading())
                return std::nullopt;
            return permissions->microphone() == Permissions::Microphone::granted;
        });
    }
    return *m_session;
}

HotkeyController &AppDelegate::hotkeys()
{
    if (!m_hotkeys) {
        m_hotkeys = std::make_unique<HotkeyController>(session());
        m_hotkeys->setScreenLock(&session().screenLock());
    }
    return *m_hotkeys;
}

FloatingButton &AppDelegate::floatingButton()
{
    if (!m_floatingButton)
        m_floatingButton = std::make_unique<FloatingButton>(session(), [this] { toggleFromFloatingButton(); });
    return *m_floatingButton;
}

MainWindow &AppDelegate::mainWindow()
{
    if (!m_mainWindow) {
        WendlowMainView::Environment environment{m_container->mainContext(), session(), hotkeys(),
                                                 floatingButton(), *m_permissions};
        m_mainWindow = std::make_unique<MainWindow>(environment, m_actions.get());
    }
    return *m_mainWindow;
}

void AppDelegate::open(const QList<QUrl> &urls, qsizetype leftOut)
{
    QList<QUrl> files;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            files << url;
    if (leftOut > 0) {
        qCWarning(logApp, "Left out %lld opened file(s) beyond the first %lld of one hand-over", qint64(leftOut),
                  qint64(SingleInstance::handOverLimit));
        Notice::show(SingleInstance::leftOutMessage(files.size(), leftOut));
    }
    if (files.isEmpty())
        return;
    qCInfo(logApp, "Queued %lld opened files", qint64(files.size()));
    for (const QUrl &file : std::as_const(files))
        qCDebug(logApp, "Queued %s", qPrintable(file.toLocalFile()));
    session().fileQueue()->add(files);
    if (m_launchFinished)
        mainWindow().show(MainPages::Page::files);
    else
        m_openedFilesAtLaunch = true;
}

void AppDelegate::buildActions()
{
    AppActions::Handlers handlers;
    handlers.openAbout = [this] { mainWindow().show(MainPages::Page::about); };
    handlers.checkForUpdates = [] { Updates::controller().checkForUpdates(); };
    handlers.openSettings = [this] { mainWindow().show(MainPages::Page::settings); };
    handlers.openHelp = [this] {
        Defaults::shared().setString(MainPages::helpAnchorKey, QString());
        mainWindow().show(MainPages::Page::help);
    };
    handlers.quit = [] { QCoreApplication::quit(); };
    m_actions = std::make_unique<AppActions>(handlers);
}

void AppDelegate::didFinishLaunching()
{
    WaylandSession::logOnce();
    AppTheme::shared().start();
    HistoryStore::setTemporary(m_container->isInMemory());
    // What runs killed or cut off from their desktop left, whatever this run's store.
    TemporaryRecordings::removeAbandoned();
    if (HistoryStore::isTemporary()) {
        m_temporaryRecordings = std::make_unique<TemporaryRecordings>();
        Notice::show(HistoryModel::temporaryWarning(ModelLibrary::supportAddress(), HistoryStore::why()));
    }
    buildActions();
    FocusReturn::shared().start();
    FocusTracker::shared().start();

    Vocabulary::seedStarterExamples(m_container->mainContext());
    // What an earlier run did not finish (it was killed, or its display went away) becomes a
    // record before the sweep, which would count its audio as no record's.
    if (Retention::namesTheRecordings(m_container->mainContext()))
        RecordingJournal::recover(m_container->mainContext());
    QuitKeeping::showLoss(m_container->mainContext());
    // Files an earlier run took and quit before transcribing, queued before the sweep looks at
    // Received Files.
    const QList<QUrl> kept = KeptFiles::take(SingleInstance::handOverLimit);
    if (!kept.isEmpty())
        open(kept, 0);
    sweep(true);
    m_retentionTimer.setInterval(retentionTickMs);
    connect(&m_retentionTimer, &QTimer::timeout, this, &AppDelegate::retentionTick);
    m_retentionTimer.start();

    connect(&ShowSettingsRequest::shared(), &ShowSettingsRequest::requested, this,
            [this] { mainWindow().show(MainPages::Page::settings); });
    // Also before setup is complete: the guide is how a user without a way to the model library
    // gets the model.
    connect(&ShowHelpRequest::shared(), &ShowHelpRequest::requested, this, [this](const QString &anchor) {
        Defaults::shared().setString(MainPages::helpAnchorKey, anchor);
        mainWindow().show(MainPages::Page::help);
    });
    session().downloads().preload();
    if (!DemoMode::isOn())
        Cleanup::shared().resumeIfNeeded();
    if (!DemoMode::isOn()) {
        Updater &updater = Updates::controller();
        updater.start();
        if (updater.automaticallyChecksForUpdates())
            updater.checkForUpdatesInBackground();
    }
    Cleanup::shared().preload();
    // An entry left by the clone's build would break opening at login once the clone is gone.
    if (!DemoMode::isOn())
        OpenAtLogin::followThisProgram();

    hotkeys();
    m_setup = std::make_unique<SetupWindow>(*m_permissions, hotkeys(), session().downloads(), [this] {
        if (m_statusMenu)
            m_statusMenu->refresh();
        floatingButton().refresh();
    });
    m_setup->onReadyClosed = [this] { mainWindow().show(MainPages::Page::home); };
    floatingButton();
    mainWindow();
    buildStatusMenu();

    // The rest waits for the first permission reading, which never blocks this thread.
    m_permissions->whenRead(this, [this] { finishLaunch(); });
}

void AppDelegate::buildStatusMenu()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(logApp, "No system tray on this desktop: Wendlow is reached through its window");
    m_trayIcon = std::make_unique<QSystemTrayIcon>();
    m_trayMenu = std::make_unique<QMenu>();
    m_statusMenu = std::make_unique<StatusMenu>(m_trayIcon.get(), m_trayMenu.get(), hotkeys(), session(),
                                                session().retries(), m_container->mainContext(), *m_permissions, floatingButton(),
                                                mainWindow(), [this] { m_setup->show(); });
    m_trayIcon->show();
    StatusMenu *menu = m_statusMenu.get();
    hotkeys().onChange = [menu] { menu->refresh(); };
    session().setOnChange([menu] { menu->refresh(); });
}

void AppDelegate::finishLaunch()
{
    hotkeys().syncTap(m_permissions->x11Input());
    m_permissionTimer.setInterval(permissionTickMs);
    connect(&m_permissionTimer, &QTimer::timeout, this, &AppDelegate::permissionTick);
    connect(m_permissions.get(), &Permissions::changed, this,
            [this] { hotkeys().syncTap(m_permissions->x11Input()); });
    m_permissionTimer.start();
    m_launchFinished = true;
    chooseFirstWindow();
    floatingButton().refresh();
}

void AppDelegate::chooseFirstWindow()
{
    const bool setupComplete = Defaults::shared().boolValue(SharedSettings::setupCompleteKey).value_or(false);
    QString chosen;
    if (m_permissions->microphone() != Permissions::Microphone::granted || !m_permissions->accessibility()
        || !setupComplete) {
        m_setup->show();
        chosen = QStringLiteral("setup");
    } else if (m_openedFilesAtLaunch) {
        mainWindow().show(MainPages::Page::files);
        chosen = QStringLiteral("files");
    } else if (!launchedAtLogin()) {
        mainWindow().show(MainPages::Page::home);
        chosen = QStringLiteral("home");
    } else {
        chosen = QStringLiteral("none");
    }
    qCInfo(logApp, "First window: %s", qPrintable(chosen));
    Q_EMIT firstWindowChosen(chosen);
}

void AppDelegate::permissionTick()
{
    m_permissions->refresh();
    // Also retries a listener that failed to start.
    hotkeys().syncTap(m_permissions->x11Input());
}

void AppDelegate::retentionTick()
{
    sweep(false);
}

void AppDelegate::sweep(bool launching)
{
    Retention::sweep(m_container->mainContext(), Clock::now(), launching);
    // A memory-only store means the data folder could not be used as it is: nothing on disk is
    // removed this run.
    if (!m_container->isInMemory())
        ReceivedFiles::sweep(session().fileQueue()->filesInUse());
}

void AppDelegate::toggleFromFloatingButton()
{
    switch (session().phase()) {
    case DictationSession::Phase::idle:
        hotkeys().perform(HotkeyAction::start, QStringLiteral("menu"));
        break;
    case DictationSession::Phase::listening:
        hotkeys().perform(HotkeyAction::stop, QStringLiteral("menu"));
        break;
    default:
        break;
    }
}

void AppDelegate::reopen()
{
    if (Defaults::shared().boolValue(SharedSettings::setupCompleteKey).value_or(false))
        mainWindow().show();
    else if (m_setup)
        m_setup->show();
}

void AppDelegate::willTerminate()
{
    // Before anything waits: a hand-over that comes during the wait is refused, not taken.
    const QList<QUrl> undelivered = SingleInstance::refuseHandOvers();
    qCInfo(logApp, "Quitting");
    if (m_session)
        m_session->keepForQuit(quitKeepMs);
    // What was handed over and not transcribed yet goes again at the next launch.
    KeptFiles::keep(undelivered + (m_session ? KeptFiles::unfinished(m_session->fileQueue()->items()) : QList<QUrl>()));
    MediaPause::resumeIfPaused();
    // The resume is sent asynchronously: let it reach the players before the process ends.
    MediaPause::waitUntilSettled(2000);
}
