#pragma once

#include "CaptureKit/Microphone.h"
#include "HotkeyKit/DictationSessionControl.h"
#include "HotkeyKit/Hotkey.h"
#include "HotkeyKit/HotkeyMode.h"
#include "HotkeyKit/SessionPhase.h"

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

class DictationSession;
class RecordRetry;
class Dictation;
class FloatingButton;
class HotkeyController;
class MainWindow;
class MicrophoneList;
class ModelContext;
class Permissions;
#include <QMenu>
class QSystemTrayIcon;

// The tray icon and its menu. The icon shows the dictation's state at a glance, by its shape as
// well as its colour (the orange mark idle, a solid red head listening, an orange head with
// three dots while working); the menu is rebuilt from the current state each
// time it opens: start, stop or cancel, the microphone, the last and recent texts, the last
// failed dictation, the floating button, the main window's pages, setup and quit. A left click
// opens the same menu.
//
// The menu is described first as plain entries (entries(), from a State), then put into a
// QMenu. Where the desktop shows the menu itself (exported over D-Bus), titles taken from data
// are escaped for that menu format; in our own popup they are escaped for Qt's.
class StatusMenu : public QObject
{
    Q_OBJECT

public:
    enum class Command {
        none, finishSetup, toggle, cancel, chooseMicrophone, copyLast, copyOriginal, copyRecent, retryFailed,
        toggleFloatingButton, openMain, openSettings, openHelp, openHistory, quit
    };

    struct Recent
    {
        QDateTime date;
        QString text;
    };

    // Everything an opening of the menu reads.
    struct State
    {
        bool setupComplete = false;
        bool microphoneGranted = false;
        bool accessibilityGranted = false;
        DictationSessionControl::Phase phase = DictationSessionControl::Phase::idle;
        bool recordingHotkey = false;
        Hotkey hotkey = Hotkey::standard();
        HotkeyMode mode = HotkeyMode::standard();
        std::optional<QString> lastCleaned;
        std::optional<QString> lastOriginal;
        // The newest typed records, newest first (at most recentLimit).
        QList<Recent> recent;
        bool historyOff = false;
        std::optional<QUuid> newestFailed;
        QList<Microphone> microphones;
        std::optional<QString> chosenMicrophone;
        bool floatingButtonOn = true;
    };

    struct Entry
    {
        enum class Kind { item, separator, header, submenu };
        Kind kind = Kind::item;
        QString title;
        // The title comes from data (a device name, a dictated text) and is escaped.
        bool fromData = false;
        Command command = Command::none;
        QVariant data;
        bool enabled = true;
        bool checkable = false;
        bool checked = false;
        // One of the menu's choices of which one at most is checked (a radio item): the
        // menu's exclusive items form one group.
        bool exclusive = false;
        QList<Entry> children;
    };

    static constexpr int recentLimit = 8;
    static constexpr int recentLength = 48;

    StatusMenu(QSystemTrayIcon *item, QMenu *menu, HotkeyController &hotkeys, DictationSession &session,
               RecordRetry &retries, ModelContext &context, Permissions &permissions, FloatingButton &floatingButton,
               MainWindow &mainWindow, std::function<void()> showSetup, QObject *parent = nullptr);
    ~StatusMenu() override;

    // Redraws the icon and its label for the session's phase.
    void refresh();
    // Rebuilds a menu from the current state (the tray menu on every opening).
    void rebuild(QMenu *menu, bool exported);
    // What the menu acts on, read now.
    State currentState() const;
    // Runs a menu command as choosing its item does.
    void perform(Command command, const QVariant &data = {});

    QSystemTrayIcon *item() const { return m_item; }
    QMenu *menu() const { return m_menu; }
    // True when the desktop shows the tray menu itself (StatusNotifierItem with dbusmenu).
    bool isExported() const;
    // The popup of a left click, once made.
    QMenu *popup() const { return m_popup; }
    void openFromClick();

    static QList<Entry> entries(const State &state);
    // Puts the entries into an empty menu; choosing an item calls `chosen` with its command
    // and data.
    static void fill(QMenu *menu, const QList<Entry> &entries, bool exported,
                     const std::function<void(Command, const QVariant &)> &chosen);

    static QString headerTitle(bool recording, const Hotkey &hotkey, HotkeyMode mode);
    // "10:42  first 48 characters…" with line breaks as spaces, the time in hours and minutes.
    static QString recentTitle(const Recent &recent);
    static QString shortened(const QString &text);
    // A title from data as a menu item's text: "&" never makes a mnemonic, and over D-Bus an
    // "_" stays an underscore.
    static QString itemText(const QString &title, bool exported);

    static QImage icon(SessionPhase phase, int side, qreal devicePixelRatio = 1.0);
    static QIcon iconSet(SessionPhase phase);
    static QColor iconColor(SessionPhase phase);
    static QString accessibilityLabel(SessionPhase phase);

private:
    QList<Recent> recent(int limit) const;
    Dictation *newestFailed() const;
    void copyLast();

    QSystemTrayIcon *m_item;
    QMenu *m_menu;
    HotkeyController &m_hotkeys;
    DictationSession &m_session;
    RecordRetry &m_retries;
    ModelContext &m_context;
    Permissions &m_permissions;
    FloatingButton &m_floatingButton;
    MainWindow &m_mainWindow;
    std::function<void()> m_showSetup;
    // The microphone submenu comes from here: opening the menu never waits for the sound server.
    MicrophoneList *m_microphones = nullptr;
    QPointer<QMenu> m_popup;
    SessionPhase m_shownPhase = SessionPhase::idle;
    bool m_drawn = false;
};
