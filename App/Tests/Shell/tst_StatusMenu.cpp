// The tray menu: its entries for every state, the QMenu made of them, the icon per phase, what
// choosing an item reaches (the clipboard, the settings, the session, the main window), and
// once over D-Bus through a status-notifier watcher of the test's own.
#include "Services/SharedSettings.h"
#include "SessionFixture.h"
#include "Surfaces/MainPages.h"
#include "TrayWatcher.h"
#include "WatchedDevices.h"

#include "CaptureKit/Microphones.h"
#include "HotkeyKit/HotkeyController.h"
#include "InsertKit/Inserter.h"
#include "Services/Permissions.h"
#include "Session/LastDictation.h"
#include "Shell/FloatingButton.h"
#include "Shell/MainWindow.h"
#include "Shell/StatusMenu.h"
#include "Shell/WendlowMainView.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/ShortTime.h"
#include "TestEnvironment.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMenu>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThreadPool>

using Phase = DictationSessionControl::Phase;
using Command = StatusMenu::Command;
using Entry = StatusMenu::Entry;

// Qt's meta type system has to know this enum before it can be a column type: iconPerPhase_data()
// adds a SessionPhase column and iconPerPhase() fetches it back out of a QVariant.
Q_DECLARE_METATYPE(SessionPhase)

namespace {

// Milliseconds, as an upper limit and not a pause: the QTRY macros that take it return as soon as
// their condition holds, so a generous value costs time only when a test is about to fail.
constexpr int longWait = 20000;

// The states the table names.
StatusMenu::State stateNamed(const QString &name)
{
    // The base is a finished setup with the permissions granted and one microphone. Each branch
    // below changes just what its name says, so a row of the table differs from the base in one
    // respect. A name that matches no branch, such as "idle", gives the base itself, and so does a
    // misspelt one.
    StatusMenu::State state;
    state.setupComplete = true;
    state.microphoneGranted = true;
    state.accessibilityGranted = true;
    state.microphones = {{u"usb"_qs, u"USB Mic"_qs}};
    if (name == u"before setup"_qs) {
        state.setupComplete = false;
        state.microphoneGranted = false;
    } else if (name == u"microphone denied"_qs) {
        state.microphoneGranted = false;
    } else if (name == u"accessibility off"_qs) {
        state.accessibilityGranted = false;
    } else if (name == u"listening"_qs) {
        state.phase = Phase::listening;
    } else if (name == u"transcribing"_qs) {
        state.phase = Phase::transcribing;
    } else if (name == u"cleaning"_qs) {
        state.phase = Phase::cleaning;
    } else if (name == u"inserting"_qs) {
        state.phase = Phase::inserting;
    } else if (name == u"recording a hotkey"_qs) {
        state.recordingHotkey = true;
    } else if (name == u"hold"_qs) {
        state.mode = HotkeyMode::hold;
    } else if (name == u"cleaned"_qs) {
        state.lastOriginal = u"as heard"_qs;
        state.lastCleaned = u"As cleaned."_qs;
    } else if (name == u"heard only"_qs) {
        state.lastOriginal = u"as heard"_qs;
    } else if (name == u"typed record"_qs) {
        // There is a recent dictation but no last original or cleaned text. That lets the row
        // "typed record: copy" show that Copy Last Text is enabled by a stored record alone.
        state.recent = {{QDateTime::currentDateTime(), u"kept"_qs}};
    } else if (name == u"newest failed"_qs) {
        // The id belongs to no stored record. The entries are made from the state alone, so its
        // presence is enough to bring up the retry item.
        state.newestFailed = QUuid::createUuid();
    } else if (name == u"button off"_qs) {
        state.floatingButtonOn = false;
    }
    return state;
}

// Looks at the top level only and returns the first match; entries inside a submenu are reached
// through its children. The result points into the given list and is null when no title matches.
const Entry *find(const QList<Entry> &entries, const QString &title)
{
    for (const Entry &entry : entries)
        if (entry.title == title)
            return &entry;
    return nullptr;
}

// Writes a menu as one line per entry, so that a whole menu can be compared with a single string
// and a failure prints it readably. A header stands in brackets and a submenu ends in " >",
// without its children. An item gets " (off)" when disabled, then its check mark if it is
// checkable: a checked, enabled switch reads "Title [x]".
QString describe(const QList<Entry> &entries)
{
    QStringList lines;
    for (const Entry &entry : entries) {
        switch (entry.kind) {
        case Entry::Kind::separator:
            lines << u"---"_qs;
            break;
        case Entry::Kind::header:
            lines << u"["_qs + entry.title + u"]"_qs;
            break;
        case Entry::Kind::submenu:
            lines << entry.title + u" >"_qs;
            break;
        case Entry::Kind::item:
            lines << entry.title + (entry.enabled ? QString() : u" (off)"_qs)
                    + (entry.checkable ? (entry.checked ? u" [x]"_qs : u" [ ]"_qs) : QString());
            break;
        }
    }
    return lines.join(u'\n');
}

// What a menu made by Qt shows of an item's text: "&&" is "&", a single "&" marks a mnemonic.
QString qtShows(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second "&" of a pair is consumed together with the first, so "A && B" gives "A & B"
        // and "&&&&" gives "&&". A single "&" falls through to the continue and vanishes, also at
        // the end of the text, where the bounds check keeps the look-ahead inside the string.
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                shown += u'&', ++i;
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

// What a desktop shows of a dbusmenu label: "__" is "_", any other "_" is not shown.
QString dbusmenuShows(const QString &label)
{
    QString shown;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // The same scheme as qtShows() with the other marker: "a__b" gives "a_b", while "_Open"
        // gives "Open". An "&" has no meaning here and passes through unchanged.
        if (label.at(i) == u'_') {
            if (i + 1 < label.size() && label.at(i + 1) == u'_')
                shown += u'_', ++i;
            continue;
        }
        shown += label.at(i);
    }
    return shown;
}

// Searches depth first, testing an action before the submenu it opens, and compares what the user
// would read and not the raw text with its doubled "&". If two items show the same text, the one
// that comes first wins; null means that no level has it.
QAction *actionTitled(QMenu *menu, const QString &shown)
{
    for (QAction *action : menu->actions()) {
        if (qtShows(action->text()) == shown)
            return action;
        if (action->menu())
            if (QAction *inner = actionTitled(action->menu(), shown))
                return inner;
    }
    return nullptr;
}

// One item of a dbusmenu layout.
struct Node
{
    // The id is what the desktop sends back in an Event call, so a click on an item found in the
    // layout can be simulated with it.
    int id = 0;
    QVariantMap properties;
    QList<Node> children;

    QString label() const { return properties.value(u"label"_qs).toString(); }
    // dbusmenu lets the sender leave out a property that has its default value, and the default of
    // "enabled" is true. Without the fallback, an ordinary item would read as disabled.
    bool enabled() const { return properties.value(u"enabled"_qs, true).toBool(); }
};

// Reads the recursive structure of a GetLayout reply: an id, a map of properties, then an array of
// variants that each hold another such structure. QDBusArgument is a forward-only reader, so the
// reads must follow exactly this order and every begin needs its matching end.
Node readNode(const QDBusArgument &argument)
{
    Node node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // A child arrives wrapped in a variant whose content is still marshalled, so it is taken
        // out as a QDBusArgument of its own and read by the same function.
        node.children << readNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// Tests a node before its children and returns the first match. The result points into the tree,
// so the caller keeps the root alive while using it; the D-Bus test holds it in a local variable.
const Node *findNode(const Node &node, const std::function<bool(const Node &)> &match)
{
    if (match(node))
        return &node;
    for (const Node &child : node.children)
        if (const Node *found = findNode(child, match))
            return found;
    return nullptr;
}

// A call that waits with the event loop running: the tray's objects answer on this thread.
QDBusMessage callAndWait(const QDBusMessage &call)
{
    // The call gives up after 10 seconds and the wait after 12, so a call that times out still
    // finishes as an error reply that can be looked at. The empty message below is for the case
    // where not even that came; its type is InvalidMessage, which fails the callers' comparison
    // with ReplyMessage.
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 10000);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 12000))
        return QDBusMessage();
    return pending.reply();
}

} // namespace

// The tests share one session, one store and one main window, and Qt Test runs the slots in the
// order of their declaration. Records, defaults and the last dictation left by one test are
// therefore there for the next, which is why several tests put settings back or date their records
// into the future. Each test that needs a tray makes its own.
class TestStatusMenu : public QObject
{
    Q_OBJECT

private:
    TrayWatcher m_watcher;
    // Stays false when the watcher could not take its place on the session bus; exportedOverDBus()
    // is then skipped and the other tests run without it.
    bool m_watching = false;
    // The members stand in the order in which they are made, as the later ones are handed
    // references to earlier ones. Anything cleanupTestCase() does not reset is destroyed in
    // reverse order, so the fixture with its store goes after the permissions.
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<FloatingButton> m_floatingButton;
    std::unique_ptr<MainWindow> m_mainWindow;
    // Counts the calls of the callback given to each StatusMenu, over all trays of the run.
    // choosingItems() expects exactly 1, so an earlier test must not choose the setup item.
    int m_setupShown = 0;

    ModelContext &context() { return m_fixture->container().mainContext(); }

    // Records stay in the shared store until a test removes them, and the menu cares about which
    // one is newest. The date is therefore the caller's to set: the tests use now, then 5, 10, 20
    // and 30 seconds ahead to come after whatever was stored before.
    Dictation *store(const QString &text, DictationStatus status, const QDateTime &date,
                     const std::optional<QString> &audio = std::nullopt)
    {
        Dictation::Fields fields;
        fields.text = text;
        fields.status = status;
        fields.date = date;
        fields.audioFileName = audio;
        auto *record = new Dictation(fields);
        context().insert(record);
        context().save();
        return record;
    }

    // The order of the members matters: StatusMenu is given bare pointers to the icon and the
    // menu, and as the last member it is destroyed first, while both still exist.
    struct Tray
    {
        std::unique_ptr<QSystemTrayIcon> icon = std::make_unique<QSystemTrayIcon>();
        std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
        std::unique_ptr<StatusMenu> status;
    };

    std::unique_ptr<Tray> makeTray()
    {
        auto tray = std::make_unique<Tray>();
        tray->status = std::make_unique<StatusMenu>(tray->icon.get(), tray->menu.get(), *m_hotkeys, *m_session,
                                                    m_session->retries(), context(),
                                                    *m_permissions, *m_floatingButton, *m_mainWindow,
                                                    [this] { ++m_setupShown; });
        return tray;
    }

    // Opens the menu as the desktop does before showing it, and finds an item by what it shows.
    QAction *open(Tray &tray, const QString &shown)
    {
        // The menu is brought up to date in answer to this signal, so a change of phase, store or
        // defaults shows after the next open(). That is why the tests look an item up again after
        // each change: "Dictate" is "Stop and Type" once the session listens.
        Q_EMIT tray.menu->aboutToShow();
        return actionTitled(tray.menu.get(), shown);
    }

    // Opens the menu and finds the microphone with this id in its submenu.
    static QAction *microphoneItem(Tray &tray, const QString &id)
    {
        // Finds the item by the device id it carries as data, as the shown name of a device is up
        // to the sound server. findChildren() searches all levels below the menu, so the submenu
        // needs no lookup of its own.
        Q_EMIT tray.menu->aboutToShow();
        for (QAction *action : tray.menu->findChildren<QAction *>())
            if (action->data().toString() == id)
                return action;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything asks whether there is a tray.
        m_watching = m_watcher.begin();
        ReduceMotion::setForTesting(true);
        Microphones::setChosen(u"wendlow_sine"_qs);
        // This answers for the inserter alone. The tray gets its permissions from the Permissions
        // object made below, whose reading here has the microphone granted.
        Inserter::shared().setAccessibilityCheck([] { return false; });
        // With setup unfinished the menu shrinks to the setup item and Quit, and the tests that
        // open Dictate or Settings… would find nothing to trigger.
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_hotkeys = std::make_unique<HotkeyController>(*m_session);
        m_permissions = std::make_unique<Permissions>(
            [] { return Permissions::Reading{Permissions::Microphone::granted, true, true}; });
        m_permissions->refresh();
        // The reading may come after refresh() has returned, so this waits with the event loop
        // running. A tray made before it would start without knowing the permissions.
        QTRY_VERIFY(m_permissions->hasReading());
        m_floatingButton = std::make_unique<FloatingButton>(*m_session, [] {});
        WendlowMainView::Environment environment{context(), *m_session, *m_hotkeys, *m_floatingButton, *m_permissions};
        m_mainWindow = std::make_unique<MainWindow>(environment, nullptr);
    }

    void cleanupTestCase()
    {
        // Users go before what they use: the window was given references to the floating button,
        // the hotkeys and the session, and the button and the hotkeys were each given the session.
        m_mainWindow.reset();
        m_floatingButton.reset();
        m_hotkeys.reset();
        m_session.reset();
    }

    void wholeMenus()
    {
        // The microphone is not granted in this state either, yet there is no "Allow Permissions
        // Again…": while setup is unfinished, its own item takes the place of everything but Quit.
        QCOMPARE(describe(StatusMenu::entries(stateNamed(u"before setup"_qs))),
                 u"Finish Setting Up Wendlow…\n---\nQuit Wendlow"_qs);
        // section(u'\n', 0, 1) keeps the first two of the three lines, the header and "Dictate",
        // so the text compared has no "Cancel Dictation". The rest of the menu is then appended.
        // Recent Dictations and Microphone appear as single lines, since describe() does not go
        // into submenus.
        QCOMPARE(describe(StatusMenu::entries(stateNamed(u"idle"_qs))),
                 u"[Dictation · Double-tap: Left Alt]\nDictate\nCancel Dictation"_qs.section(u'\n', 0, 1)
                     + u"\nMicrophone >\n---\n[Your text]\nCopy Last Text (off)\nRecent Dictations >\n---\n[Wendlow]\n"
                       "Show Floating Dictate Button [x]\nOpen Wendlow\nSettings…\nWendlow Help\n---\nQuit Wendlow"_qs);
    }

    void items_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // Where "shown" is false the last two columns are placeholders: items() returns before it
        // compares them.
        QTest::addRow("before setup: no Dictate") << u"before setup"_qs << u"Dictate"_qs << false << false << false;
        QTest::addRow("before setup: finish") << u"before setup"_qs << u"Finish Setting Up Wendlow…"_qs << true << true << false;
        QTest::addRow("ready: no permissions item") << u"idle"_qs << u"Allow Permissions Again…"_qs << false << false << false;
        QTest::addRow("microphone denied: permissions item") << u"microphone denied"_qs << u"Allow Permissions Again…"_qs << true << true << false;
        QTest::addRow("accessibility off: permissions item") << u"accessibility off"_qs << u"Allow Permissions Again…"_qs << true << true << false;
        QTest::addRow("idle: Dictate") << u"idle"_qs << u"Dictate"_qs << true << true << false;
        QTest::addRow("idle: no Cancel") << u"idle"_qs << u"Cancel Dictation"_qs << false << false << false;
        QTest::addRow("listening: Stop and Type") << u"listening"_qs << u"Stop and Type"_qs << true << true << false;
        QTest::addRow("listening: Cancel") << u"listening"_qs << u"Cancel Dictation"_qs << true << true << false;
        // Once the recording has ended there is nothing left to stop, so the item stays in its
        // place but is disabled. Cancel remains available through transcribing and cleaning and is
        // gone when inserting begins.
        QTest::addRow("transcribing: Stop and Type off") << u"transcribing"_qs << u"Stop and Type"_qs << true << false << false;
        QTest::addRow("transcribing: Cancel") << u"transcribing"_qs << u"Cancel Dictation"_qs << true << true << false;
        QTest::addRow("cleaning: Stop and Type off") << u"cleaning"_qs << u"Stop and Type"_qs << true << false << false;
        QTest::addRow("cleaning: Cancel") << u"cleaning"_qs << u"Cancel Dictation"_qs << true << true << false;
        QTest::addRow("inserting: Stop and Type off") << u"inserting"_qs << u"Stop and Type"_qs << true << false << false;
        QTest::addRow("inserting: no Cancel") << u"inserting"_qs << u"Cancel Dictation"_qs << false << false << false;
        // Headers go through the same table as items: they are found by their title without the
        // brackets of describe(), and count as shown but not enabled.
        QTest::addRow("recording: header") << u"recording a hotkey"_qs << u"Press a new hotkey (Esc to cancel)"_qs << true << false << false;
        QTest::addRow("hold: header") << u"hold"_qs << u"Dictation · Hold: Left Alt"_qs << true << false << false;
        QTest::addRow("nothing to copy") << u"idle"_qs << u"Copy Last Text"_qs << true << false << false;
        QTest::addRow("heard only: copy") << u"heard only"_qs << u"Copy Last Text"_qs << true << true << false;
        QTest::addRow("heard only: no original") << u"heard only"_qs << u"Copy Original (Before Cleanup)"_qs << false << false << false;
        QTest::addRow("cleaned: original") << u"cleaned"_qs << u"Copy Original (Before Cleanup)"_qs << true << true << false;
        QTest::addRow("typed record: copy") << u"typed record"_qs << u"Copy Last Text"_qs << true << true << false;
        QTest::addRow("idle: no failed item") << u"idle"_qs << u"Type Last Failed Dictation"_qs << false << false << false;
        QTest::addRow("newest failed: retry") << u"newest failed"_qs << u"Type Last Failed Dictation"_qs << true << true << false;
        QTest::addRow("button on") << u"idle"_qs << u"Show Floating Dictate Button"_qs << true << true << true;
        QTest::addRow("button off") << u"button off"_qs << u"Show Floating Dictate Button"_qs << true << true << false;
        QTest::addRow("settings") << u"idle"_qs << u"Settings…"_qs << true << true << false;
    }

    void items()
    {
        QFETCH(QString, state);
        QFETCH(QString, title);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        // Kept in a variable because find() returns a pointer into the list, and the same list is
        // also used to fill the menu below.
        const QList<Entry> entries = StatusMenu::entries(stateNamed(state));
        const Entry *entry = find(entries, title);
        QCOMPARE(entry != nullptr, shown);
        // An entry that is rightly absent has nothing more to check; going on would dereference
        // null.
        if (!entry)
            return;
        QCOMPARE(entry->enabled, enabled);
        QCOMPARE(entry->checked, checked);

        // The same in the menu made of them, with no key equivalents.
        QMenu menu;
        // The handler does nothing, as this test looks only at how the actions turn out. What
        // choosing an item does is tested in choosingItems().
        StatusMenu::fill(&menu, entries, false, [](Command, const QVariant &) {});
        QAction *action = actionTitled(&menu, title);
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), enabled);
        QCOMPARE(action->isChecked(), checked);
        QVERIFY(action->shortcut().isEmpty());
    }

    void microphones_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("checked");
        QTest::addRow("none chosen") << QString() << QStringList{u"System default (follows your computer)"_qs};
        QTest::addRow("one chosen") << u"usb"_qs << QStringList{u"USB Mic"_qs};
        // A chosen microphone that is not plugged in leaves every item unmarked. The mark does not
        // move to the system default, which would claim a choice the user did not make.
        QTest::addRow("chosen one unplugged") << u"gone"_qs << QStringList();
    }

    void microphones()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, checked);
        StatusMenu::State state = stateNamed(u"idle"_qs);
        state.microphones = {{u"usb"_qs, u"USB Mic"_qs}, {u"dock"_qs, u"Dock & Co_Mic"_qs}};
        // The table writes "none chosen" as an empty string, while the state expresses it as an
        // optional without a value, so the one is turned into the other here.
        state.chosenMicrophone = chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        const Entry *submenu = find(StatusMenu::entries(state), u"Microphone"_qs);
        QVERIFY(submenu);
        QStringList found;
        for (const Entry &entry : submenu->children)
            if (entry.checked)
                found << entry.title;
        QCOMPARE(found, checked);
        QCOMPARE(submenu->children.size(), 4);
        QCOMPARE(submenu->children.at(3).data.toString(), u"dock"_qs);
        QVERIFY(submenu->children.at(3).fromData);
    }

    // The microphone is one choice of many: radio items of one exclusive group, the system
    // default's across the separator too. The floating button's switch stays a check box.
    void microphonesAreOneChoice()
    {
        StatusMenu::State state = stateNamed(u"idle"_qs);
        state.microphones = {{u"usb"_qs, u"USB Mic"_qs}, {u"dock"_qs, u"Dock Mic"_qs}};
        state.chosenMicrophone = u"usb"_qs;
        QMenu menu;
        StatusMenu::fill(&menu, StatusMenu::entries(state), false, [](Command, const QVariant &) {});
        QAction *systemDefault = actionTitled(&menu, u"System default (follows your computer)"_qs);
        QAction *usb = actionTitled(&menu, u"USB Mic"_qs);
        QAction *dock = actionTitled(&menu, u"Dock Mic"_qs);
        QVERIFY(systemDefault && usb && dock);
        QActionGroup *group = usb->actionGroup();
        QVERIFY(group);
        QCOMPARE(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
        // QActionGroup lists its actions in the order they were added, so this also checks that
        // the system default comes first and that the separator after it does not start a second
        // group.
        QCOMPARE(group->actions(), (QList<QAction *>{systemDefault, usb, dock}));
        QCOMPARE(group->checkedAction(), usb);
        QVERIFY(!actionTitled(&menu, u"Show Floating Dictate Button"_qs)->actionGroup());

        // Choosing another moves the mark while the menu is open.
        dock->trigger();
        // The handler given to fill() does nothing, so the mark can only have moved through the
        // group itself: checking one action of an exclusive group unchecks the others.
        QVERIFY(dock->isChecked());
        QVERIFY(!usb->isChecked());
        QVERIFY(!systemDefault->isChecked());
    }

    void recentTitles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("short") << u"  Hello there.  "_qs << u"Hello there."_qs;
        // The limit is 48 characters, and a text of exactly that length is kept whole, without an
        // ellipsis. The next row has 120: four times ten letters and eight more make 48, and the
        // ellipsis is added on top.
        QTest::addRow("48 exactly") << u"x"_qs.repeated(48) << u"x"_qs.repeated(48);
        QTest::addRow("120 characters") << u"abcdefghij"_qs.repeated(12) << u"abcdefghij"_qs.repeated(4) + u"abcdefgh…"_qs;
        // A break of two characters, "\r\n", becomes one space and not two.
        QTest::addRow("line breaks") << u"one\ntwo\r\nthree"_qs << u"one two three"_qs;
        // 47 letters, then a family emoji of seven code points, then more: cut after the emoji.
        const QString family = u"👨‍👩‍👧‍👦"_qs;
        // The limit counts characters as a reader sees them, not QChars. The family is the 48th
        // character after 47 letters, although it takes 11 QChars: four emoji of two each and
        // three joiners. A cut by QChar would leave a broken piece of it.
        QTest::addRow("emoji at the cut") << u"a"_qs.repeated(47) + family + u"tail"_qs << u"a"_qs.repeated(47) + family + u"…"_qs;
        // "e" and the combining accent are two QChars but one visible character, the 48th, so they
        // stay together and just the "z" is dropped.
        QTest::addRow("accent at the cut") << u"a"_qs.repeated(47) + u"e\u0301z"_qs << u"a"_qs.repeated(47) + u"e\u0301…"_qs;
    }

    void recentTitles()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(StatusMenu::shortened(text), shown);
        // One date serves both sides of the comparison, so the minute cannot change between
        // building the title and building what is expected.
        const QDateTime date = QDateTime::currentDateTime();
        QCOMPARE(StatusMenu::recentTitle({date, text}), ShortTime::text(date.time()) + u"  "_qs + shown);
    }

    // A recent dictation's time is its hours and minutes in the user's locale, also where the
    // locale's own short style has seconds (the C locale's).
    void recentTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("title");
        QTest::addRow("C locale") << u"C"_qs << u"14:40  Hello."_qs;
        QTest::addRow("en_US") << u"en_US"_qs << u"2:40 PM  Hello."_qs;
        QTest::addRow("de_DE") << u"de_DE"_qs << u"14:40  Hello."_qs;
        QTest::addRow("fi_FI") << u"fi_FI"_qs << u"14.40  Hello."_qs;
    }

    void recentTimes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, title);
        // A default-constructed QLocale is a copy of the current default. The guard puts it back
        // on every way out, including the early return of a failed QCOMPARE, so the later rows and
        // tests do not run in a foreign locale.
        const QLocale before;
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(locale));
        // The 57 seconds are there to be lost: a title that kept them would read "14:40:57" and
        // fail.
        const QDateTime date(QDate(2024, 5, 3), QTime(14, 40, 57));
        QCOMPARE(StatusMenu::recentTitle({date, u"Hello."_qs}), title);
    }

    // Seconds and their fractions go with the separator before them; text in quotes stays.
    void timeFormatsLoseTheirSeconds_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("kept");
        QTest::addRow("C locale") << u"HH:mm:ss"_qs << u"HH:mm"_qs;
        QTest::addRow("before the day period") << u"h:mm:ss AP"_qs << u"h:mm AP"_qs;
        QTest::addRow("with milliseconds") << u"HH:mm:ss.zzz"_qs << u"HH:mm"_qs;
        QTest::addRow("no seconds") << u"H.mm"_qs << u"H.mm"_qs;
        // With nothing before the seconds, the separator after them goes instead; otherwise the
        // format would begin with a stray colon, ":mm:HH".
        QTest::addRow("seconds first") << u"ss:mm:HH"_qs << u"mm:HH"_qs;
        // The "s" of 'sharp' is literal text and not a seconds field, so a plain search for the
        // letter would damage the format.
        QTest::addRow("quoted letters") << u"HH:mm 'sharp'"_qs << u"HH:mm 'sharp'"_qs;
    }

    void timeFormatsLoseTheirSeconds()
    {
        QFETCH(QString, format);
        QFETCH(QString, kept);
        QCOMPARE(ShortTime::withoutSeconds(format), kept);
    }

    void recentMenus_data()
    {
        QTest::addColumn<bool>("historyOff");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("listing");
        // Three records are in the state, yet none is listed: history being off wins over what is
        // still stored.
        QTest::addRow("history off") << true << 3 << u"History is off (off)\n---\nShow All History"_qs;
        QTest::addRow("nothing yet") << false << 0 << u"No dictations yet (off)\n---\nShow All History"_qs;
    }

    void recentMenus()
    {
        QFETCH(bool, historyOff);
        QFETCH(int, records);
        QFETCH(QString, listing);
        StatusMenu::State state = stateNamed(u"idle"_qs);
        state.historyOff = historyOff;
        for (int i = 0; i < records; ++i)
            state.recent << StatusMenu::Recent{QDateTime::currentDateTime(), u"text"_qs};
        QCOMPARE(describe(find(StatusMenu::entries(state), u"Recent Dictations"_qs)->children), listing);
    }

    void titlesFromDataKeepTheirCharacters_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addRow("ampersand") << u"Tom & Jerry"_qs;
        QTest::addRow("two ampersands") << u"A & B & C"_qs;
        QTest::addRow("underscore") << u"alsa_input_usb"_qs;
        // Doubled characters in the data are data too. A title that already contains "&&" or "__"
        // must come out with both, not be taken for one that is escaped already.
        QTest::addRow("both") << u"R&D_mic && more__"_qs;
        QTest::addRow("trailing ampersand") << u"Rock &"_qs;
    }

    void titlesFromDataKeepTheirCharacters()
    {
        QFETCH(QString, title);
        QCOMPARE(qtShows(StatusMenu::itemText(title, false)), title);
        // Over D-Bus Qt turns the first "&" into dbusmenu's "_" before the desktop reads it.
        QString wire = StatusMenu::itemText(title, true);
        // Plays Qt's part on the way to the bus. Sent as it is, "Tom & Jerry" would become "Tom _
        // Jerry" and the desktop would show neither character, so itemText() needs another form
        // for the bus than for a menu Qt draws. An "&" that ends the text is left alone.
        const qsizetype first = wire.indexOf(u'&');
        if (first >= 0 && first < wire.size() - 1)
            wire[first] = u'_';
        QCOMPARE(dbusmenuShows(wire), title);
    }

    void iconPerPhase_data()
    {
        QTest::addColumn<SessionPhase>("phase");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QString>("label");
        QTest::addRow("idle") << SessionPhase::idle << QColor(0xD9, 0x56, 0x0B) << 255 << u"Wendlow"_qs;
        QTest::addRow("listening") << SessionPhase::listening << QColor(0xE5, 0x35, 0x2B) << 255 << u"Wendlow, listening"_qs;
        // Processing has the same colour as idle, so the label is what this table tells them apart
        // by.
        QTest::addRow("processing") << SessionPhase::processing << QColor(0xD9, 0x56, 0x0B) << 255 << u"Wendlow, writing it down"_qs;
    }

    void iconPerPhase()
    {
        QFETCH(SessionPhase, phase);
        QFETCH(QColor, colour);
        QFETCH(int, alpha);
        QFETCH(QString, label);
        const QImage image = StatusMenu::icon(phase, 18, 2).convertToFormat(QImage::Format_ARGB32);
        // A size of 18 at a scale of 2 gives 36 by 36 device pixels.
        QCOMPARE(image.size(), QSize(36, 36));
        int strongest = 0;
        QRgb pixel = 0;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                painted += qAlpha(p) > 0;
                // The colour is read from the most opaque pixel, because the smooth edges of the
                // drawing are partly transparent and their colours suffer from rounding. The
                // comparison is strict, so the first of several equally opaque pixels is taken.
                // The tolerances below allow for the rounding that is left.
                if (qAlpha(p) > strongest)
                    strongest = qAlpha(p), pixel = p;
            }
        QVERIFY(std::abs(strongest - alpha) <= 2);
        QVERIFY(std::abs(qRed(pixel) - colour.red()) <= 3);
        QVERIFY(std::abs(qGreen(pixel) - colour.green()) <= 3);
        QVERIFY(std::abs(qBlue(pixel) - colour.blue()) <= 3);
        // The ring nearly fills the icon: a good part of it is painted, the corners are not.
        QVERIFY(painted > image.width() * image.height() / 4);
        QCOMPARE(qAlpha(image.pixel(0, image.height() - 1)), 0);
        QCOMPARE(StatusMenu::accessibilityLabel(phase), label);
    }

    void iconFollowsTheSession()
    {
        auto tray = makeTray();
        QCOMPARE(tray->icon->toolTip(), u"Wendlow"_qs);
        QVERIFY(!tray->icon->icon().isNull());
        // The tray does not follow the session by itself in this test: the callback passes each
        // change on to refresh(). It captures a bare pointer to this tray's StatusMenu, so it is
        // taken off the session again below, before the tray goes out of scope.
        m_session->setOnChange([menu = tray->status.get()] { menu->refresh(); });
        m_session->start(DictationSession::StartedBy::toggle);
        QCOMPARE(tray->icon->toolTip(), u"Wendlow, listening"_qs);
        m_session->cancel();
        QCOMPARE(tray->icon->toolTip(), u"Wendlow"_qs);
        m_session->setOnChange({});
        // The session is shared, so the test waits for the recorder to report a start before it
        // ends and leaves the session to the next one.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
    }

    // The microphones of the submenu are read off the main thread: opening the menu asks the
    // sound server nothing, however slow it is to answer.
    void openingTheMenuAsksTheSoundServerNothing()
    {
        // Made before the tray so that the calls are counted from the moment the StatusMenu is
        // built.
        WatchedDevices devices;
        auto tray = makeTray();
        // The list arrives from another thread some time after the tray was made. QTRY_VERIFY
        // evaluates its expression again on each attempt, so every round opens the menu anew until
        // the device is in it.
        QTRY_VERIFY(microphoneItem(*tray, u"wendlow_silent"_qs));
        QVERIFY(microphoneItem(*tray, u"wendlow_sine"_qs));
        QCOMPARE(devices.mainThreadCalls.load(), 0);
        // Without this the zero above would prove little: it shows that the sound server was
        // asked, just not on the main thread.
        QVERIFY(devices.otherCalls.load() > 0);
        tray.reset();
        // The tray goes first so that it starts no more work, then the pool is drained. Work still
        // running must not outlive the WatchedDevices object, which is destroyed at the end of
        // this function.
        QThreadPool::globalInstance()->waitForDone();
    }

    void choosingItems()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        // At 120 characters it is well past the 48 a title shows, so a copy taken from the title
        // instead of the item's data would be noticed.
        const QString longText = u"0123456789"_qs.repeated(12);
        store(u"an older one"_qs, DictationStatus::typed, QDateTime::currentDateTime().addSecs(-60));
        store(longText, DictationStatus::typed, QDateTime::currentDateTime());
        auto tray = makeTray();

        // Recent dictations copy the whole text.
        const QString recent = StatusMenu::recentTitle({QDateTime::currentDateTime(), longText});
        QAction *copyRecent = nullptr;
        Q_EMIT tray->menu->aboutToShow();
        for (QAction *action : tray->menu->findChildren<QAction *>())
            if (action->data().toString() == longText)
                copyRecent = action;
        QVERIFY(copyRecent);
        // Only the part after the double space is compared. The time before it may differ when the
        // minute changes between storing the record and building the expected title.
        QCOMPARE(qtShows(copyRecent->text()).section(u"  "_qs, 1), recent.section(u"  "_qs, 1));
        copyRecent->trigger();
        QTRY_COMPARE(clipboard->text(), longText);

        // Copy Last Text: the newest typed record while there is no last dictation, then the
        // cleaned text, and Copy Original the words as heard.
        if (!LastDictation::shared().original()) {
            // The clipboard already holds the same long text from the step before, so it is
            // emptied first; otherwise the check would pass even if the item did nothing.
            clipboard->clear();
            open(*tray, u"Copy Last Text"_qs)->trigger();
            QTRY_COMPARE(clipboard->text(), longText);
        }
        // The "&" in the original is doubled for display at most in a title; what reaches the
        // clipboard below has to be the plain text.
        LastDictation::shared().record(u"as heard & said"_qs, u"As cleaned."_qs);
        open(*tray, u"Copy Last Text"_qs)->trigger();
        QTRY_COMPARE(clipboard->text(), u"As cleaned."_qs);
        open(*tray, u"Copy Original (Before Cleanup)"_qs)->trigger();
        QTRY_COMPARE(clipboard->text(), u"as heard & said"_qs);

        // The floating button's switch.
        Defaults::shared().remove(FloatingButton::enabledKey);
        // With no stored value the button counts as on. Each step opens the menu again, so the
        // mark that is checked comes from the stored setting and not from Qt having toggled the
        // action.
        QVERIFY(open(*tray, u"Show Floating Dictate Button"_qs)->isChecked());
        open(*tray, u"Show Floating Dictate Button"_qs)->trigger();
        QCOMPARE(Defaults::shared().boolValue(FloatingButton::enabledKey), std::optional(false));
        QVERIFY(!open(*tray, u"Show Floating Dictate Button"_qs)->isChecked());
        open(*tray, u"Show Floating Dictate Button"_qs)->trigger();
        QCOMPARE(Defaults::shared().boolValue(FloatingButton::enabledKey), std::optional(true));

        // The microphone: a device of the sound server, then the default again.
        QTRY_VERIFY(microphoneItem(*tray, u"wendlow_silent"_qs));
        microphoneItem(*tray, u"wendlow_silent"_qs)->trigger();
        QCOMPARE(Microphones::chosen(), std::optional<QString>(u"wendlow_silent"_qs));
        open(*tray, u"System default (follows your computer)"_qs)->trigger();
        // Following the system is stored as the absence of a choice, not as a device of its own.
        QCOMPARE(Microphones::chosen(), std::nullopt);
        // Back to the device initTestCase() chose, which the later recordings are meant to use.
        Microphones::setChosen(u"wendlow_sine"_qs);

        // Setup, and the pages of the main window.
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, false);
        open(*tray, u"Finish Setting Up Wendlow…"_qs)->trigger();
        QCOMPARE(m_setupShown, 1);
        // Needed before the next lines: without it the menu would still be the short one, and
        // open() would return null for "Settings…".
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        open(*tray, u"Settings…"_qs)->trigger();
        QCOMPARE(MainPages::selected(), MainPages::Page::settings);
        QVERIFY(m_mainWindow->window() && m_mainWindow->window()->isVisible());
        // A leftover anchor is planted so that the check below shows the Help item resetting it to
        // an empty string. A user who asks for help from the menu thus does not land at an old
        // section.
        Defaults::shared().setString(MainPages::helpAnchorKey, u"hotkey"_qs);
        open(*tray, u"Wendlow Help"_qs)->trigger();
        QCOMPARE(MainPages::selected(), MainPages::Page::help);
        QCOMPARE(Defaults::shared().string(MainPages::helpAnchorKey), std::optional<QString>(QString()));
        open(*tray, u"Show All History"_qs)->trigger();
        QCOMPARE(MainPages::selected(), MainPages::Page::history);
        open(*tray, u"Open Wendlow"_qs)->trigger();
        QCOMPARE(MainPages::selected(), MainPages::Page::home);
        m_mainWindow->window()->hide();
    }

    void dictateAndCancel()
    {
        auto tray = makeTray();
        open(*tray, u"Dictate"_qs)->trigger();
        QCOMPARE(m_session->phase(), Phase::listening);
        QVERIFY(open(*tray, u"Stop and Type"_qs)->isEnabled());
        // The title follows the phase, so the item is there to be found only because open() brings
        // the menu up to date after the session began to listen.
        open(*tray, u"Cancel Dictation"_qs)->trigger();
        QCOMPARE(m_session->phase(), Phase::idle);
        QVERIFY(open(*tray, u"Dictate"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
    }

    void typeLastFailedDictation()
    {
        // The recording has to exist as a file, since a failed dictation without one is not
        // offered, as the end of this test shows. Silence will do: the outcome of the retry is not
        // checked, just that it starts and ends.
        const auto audio = AudioFiles::save(std::vector<float>(16000, 0.0f), 16000);
        QVERIFY(audio);
        Dictation *failed = store(QString(), DictationStatus::failed, QDateTime::currentDateTime().addSecs(5), audio);
        auto tray = makeTray();
        QAction *retry = open(*tray, u"Type Last Failed Dictation"_qs);
        QVERIFY(retry);
        // The item carries the id of its record, so a later click can be checked against what is
        // newest by then.
        QCOMPARE(retry->data().value<QUuid>(), failed->id());

        // A newer dictation since the menu opened: the click does nothing.
        Dictation *newer = store(u"newer"_qs, DictationStatus::typed, QDateTime::currentDateTime().addSecs(10));
        // The menu is deliberately not opened again: this is the old action, still carrying the id
        // of the failed record, as when a dictation finishes while the user has the menu open.
        retry->trigger();
        QVERIFY(m_session->retries().retrying().isEmpty());
        QVERIFY(!open(*tray, u"Type Last Failed Dictation"_qs));
        // With the newer record gone the failed one is the newest again, and the item must come
        // back.
        context().remove(newer);
        context().save();

        retry = open(*tray, u"Type Last Failed Dictation"_qs);
        QVERIFY(retry);
        retry->trigger();
        QVERIFY(m_session->retries().retrying().contains(failed->id()));
        // Waits for the retry to end, as it works on the shared session and store and would
        // otherwise run on into the next test.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), longWait);

        // Its recording gone, it is no longer offered.
        Dictation *gone = store(QString(), DictationStatus::failed, QDateTime::currentDateTime().addSecs(20),
                                u"00000000-0000-0000-0000-000000000000.wav"_qs);
        // The record is failed and the newest, as the item asks for, but its name leads to no
        // file, so there is nothing to transcribe again.
        QVERIFY(!open(*tray, u"Type Last Failed Dictation"_qs));
        context().remove(gone);
        context().save();
    }

    void exportedOverDBus()
    {
        if (!m_watching)
            QSKIP("the session bus refused the test's status-notifier watcher");
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        // Dated past the records of the earlier tests to be the newest in the submenu. Its text
        // has both characters that are special on the way, "&" for Qt and "_" for dbusmenu.
        store(u"Fish & chips_for two"_qs, DictationStatus::typed, QDateTime::currentDateTime().addSecs(30));
        // No stored value means on, which the toggle-state of 1 and the click that turns it off
        // below both rely on.
        Defaults::shared().remove(FloatingButton::enabledKey);
        auto tray = makeTray();
        tray->icon->show();
        QVERIFY(tray->status->isExported());
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.items().isEmpty(), 10000);
        // The icon has just been shown, so the last service to register with the watcher is taken
        // as this tray's.
        const QString service = m_watcher.items().constLast();

        QDBusMessage property = QDBusMessage::createMethodCall(service, u"/StatusNotifierItem"_qs,
                                                               u"org.freedesktop.DBus.Properties"_qs, u"Get"_qs);
        property << u"org.kde.StatusNotifierItem"_qs << u"Menu"_qs;
        const QDBusMessage menuPath = callAndWait(property);
        QCOMPARE(menuPath.type(), QDBusMessage::ReplyMessage);
        // Get wraps its answer in a variant, so the object path is unpacked in two steps: the
        // QDBusVariant first, then the path inside it.
        const QString path = menuPath.arguments().at(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        QCOMPARE(path, u"/MenuBar"_qs);
        // Replaces both arguments, so the same message now asks for another property. For the
        // tooltip it is enough that a valid reply comes.
        property.setArguments({u"org.kde.StatusNotifierItem"_qs, u"ToolTip"_qs});
        QVERIFY(callAndWait(property).type() == QDBusMessage::ReplyMessage);

        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(service, path, u"com.canonical.dbusmenu"_qs, u"AboutToShow"_qs);
        // Id 0 is the root of a dbusmenu, so this announces the opening of the whole menu, as a
        // desktop does before it reads the layout.
        aboutToShow << 0;
        QCOMPARE(callAndWait(aboutToShow).type(), QDBusMessage::ReplyMessage);
        QDBusMessage getLayout = QDBusMessage::createMethodCall(service, path, u"com.canonical.dbusmenu"_qs, u"GetLayout"_qs);
        // From the root, with a depth of -1 for all levels and an empty list of names for all
        // properties. The reply has the revision first and the layout second, hence at(1) below.
        getLayout << 0 << -1 << QStringList();
        const QDBusMessage layout = callAndWait(getLayout);
        QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
        const Node root = readNode(layout.arguments().at(1).value<QDBusArgument>());

        // Every item the desktop shows is the item of our menu, with "&" and "_" kept.
        QStringList shown;
        // Separators have no text and are left out on both sides. Only the top level is listed
        // here; items inside submenus are looked up with findNode().
        for (const Node &node : root.children)
            if (node.properties.value(u"type"_qs).toString() != u"separator"_qs)
                shown << dbusmenuShows(node.label());
        QStringList ours;
        for (QAction *action : tray->menu->actions())
            if (!action->isSeparator())
                ours << qtShows(action->text().replace(u"__"_qs, u"_"_qs));
        QCOMPARE(shown, ours);
        // Matches by the end of the label, because the title begins with the time of the dictation
        // and two spaces.
        const Node *recent = findNode(root, [](const Node &node) {
            return dbusmenuShows(node.label()).endsWith(u"  Fish & chips_for two"_qs);
        });
        QVERIFY(recent);
        const Node *header = findNode(root, [](const Node &node) { return node.label() == u"Your text"_qs; });
        QVERIFY(header && !header->enabled());
        // The desktop draws the microphones as radio items, the floating button's switch as a
        // check box.
        const Node *systemDefault = findNode(root, [](const Node &node) {
            return node.label() == u"System default (follows your computer)"_qs;
        });
        QVERIFY(systemDefault);
        QCOMPARE(systemDefault->properties.value(u"toggle-type"_qs).toString(), u"radio"_qs);

        // A click on the desktop's menu runs the item.
        const Node *button = findNode(root, [](const Node &node) { return node.label() == u"Show Floating Dictate Button"_qs; });
        QVERIFY(button);
        QCOMPARE(button->properties.value(u"toggle-state"_qs).toInt(), 1);
        QCOMPARE(button->properties.value(u"toggle-type"_qs).toString(), u"checkmark"_qs);
        QDBusMessage event = QDBusMessage::createMethodCall(service, path, u"com.canonical.dbusmenu"_qs, u"Event"_qs);
        // dbusmenu expects an id, the name of the event, a variant with data and an unsigned
        // timestamp. The data is wrapped in a QDBusVariant so that it travels as a variant and not
        // as a bare integer, which would change the signature of the call.
        event << button->id << u"clicked"_qs << QVariant::fromValue(QDBusVariant(0)) << uint(0);
        callAndWait(event);
        // The reply to the event is not looked at; the stored setting shows whether the click
        // arrived, and it may change only after the call has returned.
        QTRY_COMPARE(Defaults::shared().boolValue(FloatingButton::enabledKey), std::optional(false));
        Defaults::shared().remove(FloatingButton::enabledKey);
    }
};

// QMenu and QSystemTrayIcon come from Qt Widgets, so the test needs a QApplication; a
// QGuiApplication would not do.
WENDLOW_TEST_MAIN_WITH(TestStatusMenu, QApplication)
#include "tst_StatusMenu.moc"
