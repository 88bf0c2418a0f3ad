/*
 * Drives a HotkeyController and checks what it asks of a fake session, what it stores and logs,
 * and how recording a new hotkey runs. Scripted events go straight into receive() with times the
 * tests choose, so no real key is typed and no waiting is needed. Where a test needs a running
 * listener, syncTap(true) starts one on the private X server. Controllers load and save through
 * the shared Defaults, so init() clears both stored values before each test. Objects that a
 * controller refers to, such as the session, are declared before it and so outlive it.
 */
#include "EventScript.h"
#include "FakeSession.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyLog.h"
#include "PrivateXServer.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The controller's rules, fed events directly; a private X server gives it a running listener
// where recording needs one.
class TestHotkeyController : public QObject
{
    Q_OBJECT

    PrivateXServer m_server;

    // The display name is read when the controller asks for a tap and not when the factory is
    // made. The factory points at this test object, which outlives the controllers.
    HotkeyController::TapFactory tapFactory()
    {
        return [this](EventTap::Handler handler) {
            return std::make_unique<EventTap>(std::move(handler), m_server.displayName());
        };
    }

    // All events of one call carry the same time, so a scripted gesture takes no time at all. A
    // test that depends on how long a key is held calls receive() itself. The EventScript is
    // passed in so that several calls can continue one sequence of keys.
    static void feed(HotkeyController &controller, EventScript &events, const QString &script, double time = 0)
    {
        // The event is dereferenced at once, so a script may hold only words that EventScript
        // knows, with single spaces between them: split() turns a double space into an empty word.
        for (const QString &word : script.split(QLatin1Char(' ')))
            controller.receive(*events.event(word), time);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    void init()
    {
        // Without this, a hotkey or mode saved by one test would be what the next test's
        // controller starts from.
        Defaults::shared().remove(HotkeyController::hotkeyKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
    }

    void phaseMapping()
    {
        using Phase = DictationSessionControl::Phase;
        QCOMPARE(HotkeyController::sessionPhase(Phase::idle), SessionPhase::idle);
        QCOMPARE(HotkeyController::sessionPhase(Phase::listening), SessionPhase::listening);
        // The three phases after listening are one to the hotkey logic, which sees them all as
        // processing.
        QCOMPARE(HotkeyController::sessionPhase(Phase::transcribing), SessionPhase::processing);
        QCOMPARE(HotkeyController::sessionPhase(Phase::cleaning), SessionPhase::processing);
        QCOMPARE(HotkeyController::sessionPhase(Phase::inserting), SessionPhase::processing);
    }

    void startsFromTheStoredValues()
    {
        // A stored mouse button 1 is not accepted as the hotkey. The controller falls back to the
        // standard one, but still takes the stored mode and leaves the stored bytes as they were.
        const QByteArray leftClick = R"({"mouseButton":{"_0":1}})";
        Defaults::shared().setData(HotkeyController::hotkeyKey, leftClick);
        Defaults::shared().setString(HotkeyController::hotkeyModeKey, QStringLiteral("hold"));
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        QCOMPARE(controller.hotkey(), Hotkey::standard());
        QCOMPARE(controller.mode().value(), HotkeyMode::hold);
        QCOMPARE(Defaults::shared().data(HotkeyController::hotkeyKey), std::optional(leftClick));
    }

    void assigningSavesAndNotifiesEvenWhenUnchanged()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        int changes = 0;
        controller.onChange = [&] { ++changes; };
        QSignalSpy written(&Defaults::shared(), &Defaults::changed);
        // Assigning the value it already has still counts: one onChange call, and two change
        // signals from Defaults.
        controller.setHotkey(controller.hotkey());
        QCOMPARE(changes, 1);
        QCOMPARE(written.size(), 2);
        controller.setMode(HotkeyMode::tapOrHold);
        QCOMPARE(changes, 2);
        QCOMPARE(Defaults::shared().string(HotkeyController::hotkeyModeKey), std::optional<QString>("tapOrHold"));
        QCOMPARE(Defaults::shared().data(HotkeyController::hotkeyKey),
                 std::optional<QByteArray>(R"({"modifier":{"_0":"leftOption"}})"));
        // Reads the pair back from the store without going through the controller.
        QCOMPARE(HotkeyController::savedHotkey().second.value(), HotkeyMode::tapOrHold);
    }

    void startedByFollowsTheSource()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.setMode(HotkeyMode::hold);
        EventScript events;
        feed(controller, events, QStringLiteral("+lopt"));
        QCOMPARE(session.calls, QStringList{"start holdToTalk"});
        // The fake session is put back to idle, so that the menu's start comes with no dictation
        // running.
        session.setPhase(DictationSessionControl::Phase::idle);
        // The mode is still hold, but no key is held down when a start comes from the menu, so the
        // session must be started as a toggle.
        controller.perform(HotkeyAction::start, QStringLiteral("menu"));
        QCOMPARE(session.calls.last(), QStringLiteral("start toggle"));

        FakeSession tapSession;
        HotkeyController tapController(tapSession, tapFactory());
        tapController.setMode(HotkeyMode::tap);
        // The leading -lopt releases the +lopt fed through the same EventScript above. The press
        // and release after it are the tap that starts the session.
        feed(tapController, events, QStringLiteral("-lopt +lopt -lopt"));
        QCOMPARE(tapSession.calls, QStringList{"start toggle"});
    }

    void aShortTapOrHoldPressBecomesAToggle()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.setMode(HotkeyMode::tapOrHold);
        EventScript events;
        // In this mode the press starts the session at once as hold to talk, before it is known
        // whether the key will be held. The release at 0.3 is early enough to make it a tap, so
        // the running session is changed to a toggle and goes on listening.
        controller.receive(*events.event(QStringLiteral("+lopt")), 0.0);
        QCOMPARE(session.startedBy(), DictationSessionControl::StartedBy::holdToTalk);
        controller.receive(*events.event(QStringLiteral("-lopt")), 0.3);
        QCOMPARE(session.calls, (QStringList{"start holdToTalk", "now toggle"}));
        QCOMPARE(session.phase(), DictationSessionControl::Phase::listening);
    }

    void hasFiredOnlyFromTheHotkey()
    {
        FakeSession session;
        // The session stays idle throughout, so hasFired() can only follow the hotkey itself and
        // not a dictation that began. A start from the menu leaves it false.
        session.refuseStarts = true;
        HotkeyController controller(session, tapFactory());
        controller.perform(HotkeyAction::start, QStringLiteral("menu"));
        QVERIFY(!controller.hasFired());
        controller.setMode(HotkeyMode::tap);
        EventScript events;
        feed(controller, events, QStringLiteral("+lopt -lopt"));
        QVERIFY(controller.hasFired());
        QCOMPARE(session.phase(), DictationSessionControl::Phase::idle);
    }

    void actionsAreLogged()
    {
        HotkeyLog log;
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.perform(HotkeyAction::cancel, QStringLiteral("menu"));
        // The brackets give the mode and hotkey in force. These are the defaults, since init()
        // cleared the stored ones, and Left Option is written as Left Alt.
        QCOMPARE(log.lines(), QStringList{"cancel from menu (doubleTap, Left Alt)"});
        QCOMPARE(session.calls, QStringList{"cancel"});
    }

    void recordingWithoutAListenerAsksForAccess()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        // No tap has been started yet, so the request turns into a call for access and not a
        // recording. Once the tap runs, the call is withdrawn, but recording does not begin by
        // itself and has to be asked for again.
        controller.recordNewHotkey();
        QVERIFY(controller.recordingNeedsAccessibility());
        QVERIFY(!controller.isRecording());
        controller.syncTap(true);
        QVERIFY(controller.tapIsRunning());
        QVERIFY(!controller.recordingNeedsAccessibility());
        QVERIFY(!controller.isRecording());
    }

    // The numbers in the scripts are macOS key codes: 40 is K, 8 is C and 53 is Escape. A row with
    // an empty warning expects none.
    void recordingANewHotkey_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("logLine");
        QTest::addRow("ctrl K") << "+lctl +k40" << Hotkey::key(40, ModifierSet::control) << QString()
                                << "Hotkey recorded: Ctrl+K";
        QTest::addRow("ctrl C warns") << "+lctl +k8" << Hotkey::key(8, ModifierSet::control)
                                      << "Ctrl+C is a shortcut you likely use every day, and it still works in your app as "
                                         "well as starting dictation. Choose a key you don\u2019t use for anything else."
                                      << "Hotkey recorded: Ctrl+C";
        QTest::addRow("right shift") << "+rsh -rsh" << Hotkey::modifier(ModifierKey::rightShift) << QString()
                                     << "Hotkey recorded: Right Shift";
        QTest::addRow("escape keeps the old") << "+k53" << Hotkey::standard() << QString()
                                              << "Hotkey recording ended; kept Left Alt";
    }

    void recordingANewHotkey()
    {
        QFETCH(QString, script);
        QFETCH(Hotkey, hotkey);
        QFETCH(QString, warning);
        QFETCH(QString, logLine);
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.syncTap(true);
        // Counting begins after the tap has started, so the single change below comes from
        // recordNewHotkey() alone.
        int changes = 0;
        controller.onChange = [&] { ++changes; };
        controller.recordNewHotkey();
        QVERIFY(controller.isRecording());
        QCOMPARE(changes, 1);

        HotkeyLog log;
        EventScript events;
        // The current hotkey, double-tapped while recording, starts nothing and records nothing.
        feed(controller, events, QStringLiteral("+lopt +lsh -lsh -lopt"));
        // Left Option and Left Shift held together leave the recording open, while Right Shift
        // pressed and released alone, as in one of the rows, ends it.
        QVERIFY(controller.isRecording());
        feed(controller, events, script);
        QVERIFY(!controller.isRecording());
        // Neither the old hotkey nor the newly recorded one may reach the session while it is
        // being recorded.
        QCOMPARE(session.calls, QStringList());
        QCOMPARE(controller.hotkey(), hotkey);
        QCOMPARE(controller.shortcutWarning().value_or(QString()), warning);
        QVERIFY2(log.lines().contains(logLine), qPrintable(log.lines().join(QLatin1Char('|'))));
        // In the Escape row this is the standard hotkey, so giving up leaves the old one in the
        // store as well.
        QCOMPARE(HotkeyController::savedHotkey().first, hotkey);
    }

    void clickingAgainCancelsTheRecording()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.syncTap(true);
        controller.recordNewHotkey();
        // Created after the recording began, so that the exact comparison below sees only what the
        // second call logs.
        HotkeyLog log;
        controller.recordNewHotkey();
        QVERIFY(!controller.isRecording());
        QCOMPARE(log.lines(), QStringList{"Hotkey recording canceled; kept Left Alt"});
    }

    void losingAccessEndsTheRecordingQuietly()
    {
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.syncTap(true);
        controller.recordNewHotkey();
        int changes = 0;
        controller.onChange = [&] { ++changes; };
        HotkeyLog log;
        controller.syncTap(false);
        QVERIFY(!controller.isRecording());
        QVERIFY(!controller.tapIsRunning());
        // Losing the tap and the recording together gives one notification and one log line, with
        // no separate line about the recording.
        QCOMPARE(changes, 1);
        QCOMPARE(log.lines(), QStringList{"Event tap stopped: Accessibility is off"});
        // The tap is already stopped, so repeating the call must not notify again.
        controller.syncTap(false);
        QCOMPARE(changes, 1);
    }

    void eventsAfterTheControllerIsGoneAreDropped()
    {
        FakeSession session;
        // Outlives the controller, so the test can call the handler as a late event from the
        // listener would.
        EventTap::Handler kept;
        {
            HotkeyController controller(session, [&](EventTap::Handler handler) {
                // The copy has to be taken before the handler is moved into the tap on the next
                // line.
                kept = handler;
                return std::make_unique<EventTap>(std::move(handler), m_server.displayName());
            });
            // Starting the tap is what makes the controller call the factory and so fills in the
            // kept handler.
            controller.syncTap(true);
        }
        EventScript events;
        // The handler's controller is destroyed by now. The call must return without touching it,
        // and the session, which still exists, must hear nothing.
        kept(*events.event(QStringLiteral("+lopt")), 0.0);
        QCOMPARE(session.calls, QStringList());
    }
};

WENDLOW_TEST_MAIN(TestHotkeyController)
#include "tst_HotkeyController.moc"
