/*
 * Replays scripts of timed input events through a hotkey engine and checks its answer to each
 * event. A step's first word becomes an input event, and its time and phase are handed to the
 * engine along with it. The engine is told the phase on every call, so a row has to write down the
 * phase that earlier answers would have led to. One engine lives for a whole row, which is how an
 * early press can change a later answer. Shorter tests cover the hold state and what a change of
 * settings does to a press.
 */
#include "EventScript.h"
#include "HotkeyKit/HotkeyEngine.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QStringList>
#include <QTest>

// Each row is a script of steps "event time phase expected", separated by ";". The phase is
// idle, listening or processing; the expected answer is start, stop, cancel or "." for none.
class TestHotkeyEngine : public QObject
{
    Q_OBJECT

    static SessionPhase phaseNamed(const QString &name)
    {
        // Any word other than these two reads as idle, so a misspelt phase does not fail by
        // itself.
        if (name == QLatin1String("listening"))
            return SessionPhase::listening;
        if (name == QLatin1String("processing"))
            return SessionPhase::processing;
        return SessionPhase::idle;
    }

    // Turning the answer into text lets a row be compared as plain words and lets a failure show
    // what came back.
    static QString answerName(std::optional<HotkeyAction> action)
    {
        return action ? caseName(*action) : QStringLiteral(".");
    }

private Q_SLOTS:
    void scripts_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<HotkeyMode>("mode");
        QTest::addColumn<QString>("script");

        const Hotkey alt = Hotkey::standard();
        const Hotkey f5 = Hotkey::key(96);
        const Hotkey middle = Hotkey::mouseButton(2);
        // The values are held as HotkeyMode objects because a data row must stream exactly the
        // type its column was declared with.
        const HotkeyMode doubleTap = HotkeyMode::doubleTap, tap = HotkeyMode::tap, hold = HotkeyMode::hold,
                         tapOrHold = HotkeyMode::tapOrHold;

        // Double tap
        QTest::addRow("double tap starts") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +lopt 0.40 idle .; -lopt 0.55 idle start";
        // The limit includes its end: with the first press at 0.00, a second release at 0.70 still
        // starts, and the next row shows that 0.71 does not.
        QTest::addRow("second release at exactly 0.7 starts") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +lopt 0.40 idle .; -lopt 0.70 idle start";
        // The tap from 0.40 to 0.71 comes too late to be a second one but is kept as a new first.
        // The tap released at 1.00 completes it, 0.60 after the press at 0.40.
        QTest::addRow("late second tap becomes the first tap") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +lopt 0.40 idle .; -lopt 0.71 idle .;"
               "+lopt 0.90 idle .; -lopt 1.00 idle start";
        QTest::addRow("double tap stops while listening") << alt << doubleTap
            << "+lopt 0.00 listening .; -lopt 0.10 listening .; +lopt 0.20 listening .; -lopt 0.30 listening stop";
        // A press of 0.60 is longer than the 0.5 a tap may last. The quick tap after it is
        // therefore only a first tap and gives no answer.
        QTest::addRow("long first tap never counts") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.60 idle .; +lopt 0.62 idle .; -lopt 0.65 idle .";
        // Shift is already down when Alt goes down, so that press is not clean and does not count.
        // The tap at 0.20 is then the first, not the second.
        QTest::addRow("shift during the first tap") << alt << doubleTap
            << "+lsh 0.00 idle .; +lopt 0.01 idle .; -lopt 0.10 idle .; -lsh 0.11 idle .; +lopt 0.20 idle .;"
               "-lopt 0.30 idle .";
        QTest::addRow("letter between the taps forgets the first") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +k0 0.15 idle .; -k0 0.16 idle .; +lopt 0.20 idle .;"
               "-lopt 0.30 idle .";
        QTest::addRow("click between the taps forgets the first") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +m0 0.15 idle .; +lopt 0.20 idle .; -lopt 0.30 idle .";
        QTest::addRow("another modifier between the taps") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +lctl 0.12 idle .; -lctl 0.13 idle .; +lopt 0.20 idle .;"
               "-lopt 0.30 idle .";
        // Processing allows no start, and the pair is used up as well. If the tap at 0.20 were
        // kept as a first one, the release at 0.50 would start.
        QTest::addRow("second tap while processing forgets the first") << alt << doubleTap
            << "+lopt 0.00 processing .; -lopt 0.10 processing .; +lopt 0.20 processing .; -lopt 0.30 processing .;"
               "+lopt 0.40 idle .; -lopt 0.50 idle .";

        // Tap
        QTest::addRow("tap of exactly 0.5 is a tap") << alt << tap << "+lopt 0.00 idle .; -lopt 0.50 idle start";
        QTest::addRow("tap of 0.5001 is not") << alt << tap << "+lopt 0.00 idle .; -lopt 0.5001 idle .";
        QTest::addRow("tap stops while listening") << alt << tap << "+lopt 1.00 listening .; -lopt 1.10 listening stop";
        QTest::addRow("tap while processing") << alt << tap << "+lopt 1.00 processing .; -lopt 1.10 processing .";

        // Hold
        QTest::addRow("hold starts and stops") << alt << hold << "+lopt 0.00 idle start; -lopt 2.00 listening stop";
        // This press did not start the session, so its release must not stop it.
        QTest::addRow("hold while listening from the menu") << alt << hold
            << "+lopt 0.00 listening .; -lopt 2.00 listening .";
        QTest::addRow("hold with shift held") << alt << hold << "+lsh 0.00 idle .; +lopt 0.10 idle .; -lopt 1.00 idle .";
        // A modifier held for talking may turn out to be part of a shortcut, here with key 9, so
        // the other key cancels. The press is spent by then, and the release of Alt at 0.70 gives
        // nothing.
        QTest::addRow("modifier hold used in a shortcut cancels") << alt << hold
            << "+lopt 0.00 idle start; +k9 0.50 listening cancel; -k9 0.60 idle .; -lopt 0.70 idle .";
        QTest::addRow("another modifier during a modifier hold cancels") << alt << hold
            << "+lopt 0.00 idle start; +lctl 0.50 listening cancel; -lopt 0.70 idle .";
        QTest::addRow("click during a modifier hold cancels") << alt << hold
            << "+lopt 0.00 idle start; +m0 0.50 listening cancel; -lopt 0.70 idle .";
        // With a key as the hotkey, another key does not cancel: the session goes on and the
        // release still stops it. The next row shows the same for a mouse button.
        QTest::addRow("other key during a key hold only dirties") << f5 << hold
            << "+k96 0.00 idle start; +k0 0.50 listening .; -k96 0.70 listening stop";
        QTest::addRow("other click during a button hold only dirties") << middle << hold
            << "+m2 0.00 idle start; +m0 0.50 listening .; -m2 0.70 listening stop";

        // Tap or hold
        QTest::addRow("tap or hold: short press keeps listening") << alt << tapOrHold
            << "+lopt 0.00 idle start; -lopt 0.30 listening .; +lopt 5.00 listening .; -lopt 9.00 listening stop";
        QTest::addRow("tap or hold: exactly 0.5 keeps listening") << alt << tapOrHold
            << "+lopt 0.00 idle start; -lopt 0.50 listening .";
        QTest::addRow("tap or hold: long press stops at release") << alt << tapOrHold
            << "+lopt 0.00 idle start; -lopt 0.80 listening stop";
        // With Shift down the press is not clean, so it does not stop the session that is running.
        QTest::addRow("tap or hold: unclean press while listening") << alt << tapOrHold
            << "+lsh 0.00 listening .; +lopt 0.10 listening .; -lopt 0.20 listening .";

        // Escape
        QTest::addRow("escape while idle only forgets a first tap") << alt << doubleTap
            << "+lopt 0.00 idle .; -lopt 0.10 idle .; +k53 0.15 idle .; +lopt 0.20 idle .; -lopt 0.30 idle .";
        QTest::addRow("escape while listening cancels") << alt << tap << "+k53 0.00 listening cancel";
        // Escape cancels during processing too, and a held modifier does not prevent it.
        QTest::addRow("ctrl escape while processing cancels") << alt << tap << "+lctl 0.00 processing .;"
                                                                                "+k53 0.10 processing cancel";
        // The cancel ends the hold, so the later release of F5 must not add a stop.
        QTest::addRow("escape in the middle of a press") << f5 << hold
            << "+k96 0.00 idle start; +k53 0.20 listening cancel; -k96 0.30 idle .";
        // The "r" at the end marks an automatic repeat. A held Escape cancels through its first
        // key-down only.
        QTest::addRow("repeated escape is ignored") << alt << tap << "+k53r 0.00 listening .";
        // Here Escape belongs to the hotkey, so the key-down must not cancel. The release then
        // counts as a tap and stops the session.
        QTest::addRow("escape hotkey press does not cancel") << Hotkey::key(53, ModifierSet::control) << tap
            << "+lctl 0.00 listening .; +k53 0.10 listening .; -k53 0.20 listening stop";

        // Key hotkeys
        QTest::addRow("super F5 is no press of F5") << f5 << tap << "+lcmd 0.00 idle .; +k96 0.10 idle .; -k96 0.20 idle .";
        // Repeats neither restart the press nor spoil it: the release at 0.30 is measured from
        // 0.00 and is still a tap.
        QTest::addRow("repeats while F5 is held") << f5 << tap
            << "+k96 0.00 idle .; +k96r 0.10 idle .; +k96r 0.20 idle .; -k96 0.30 idle start";
        // Shift going down during the press spoils the tap, although F5 itself went down alone.
        QTest::addRow("F5 released with shift down") << f5 << tap << "+k96 0.00 idle .; +lsh 0.10 idle .;"
                                                                       "-k96 0.20 idle .";
        QTest::addRow("F5 key-up is the release whatever is down") << f5 << hold
            << "+k96 0.00 idle start; -k96 0.20 listening stop";
        QTest::addRow("mouse button tap") << middle << tap << "+m2 0.00 idle .; -m2 0.10 idle start";
        // Only key-downs and button-downs can spoil a press. Releases of things held from before
        // leave it clean.
        QTest::addRow("other releases change nothing") << alt << tap
            << "+lopt 0.00 idle .; -k3 0.05 idle .; -m4 0.06 idle .; -lctl 0.07 idle .; -lopt 0.10 idle start";
    }

    void scripts()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(HotkeyMode, mode);
        QFETCH(QString, script);
        HotkeyEngine engine(hotkey, mode);
        EventScript events;
        int stepNumber = 0;
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            ++stepNumber;
            // Steps joined across string literals may have no space or several around them.
            // Simplifying first makes each one split into exactly four parts.
            const QStringList parts = step.simplified().split(QLatin1Char(' '));
            QCOMPARE(parts.size(), 4);
            const auto event = events.event(parts[0]);
            // An unreadable event word gives no event, so this has to come before the dereference
            // below.
            QVERIFY2(event, qPrintable(parts[0]));
            const QString answer = answerName(engine.handle(*event, parts[1].toDouble(), phaseNamed(parts[2])));
            QVERIFY2(answer == parts[3],
                     qPrintable(QStringLiteral("step %1 (%2): got %3").arg(stepNumber).arg(step.simplified(), answer)));
        }
    }

    // The flag is true only from the press that started the session until its release.
    void holdingToTalkFollowsTheStartingPress()
    {
        HotkeyEngine engine(Hotkey::standard(), HotkeyMode::hold);
        EventScript events;
        QVERIFY(!engine.isHoldingToTalk());
        QCOMPARE(engine.handle(*events.event(QStringLiteral("+lopt")), 0.0, SessionPhase::idle), std::optional(HotkeyAction::start));
        QVERIFY(engine.isHoldingToTalk());
        QCOMPARE(engine.handle(*events.event(QStringLiteral("-lopt")), 1.0, SessionPhase::listening), std::optional(HotkeyAction::stop));
        QVERIFY(!engine.isHoldingToTalk());
    }

    void changingTheModeForgetsThePress_data()
    {
        QTest::addColumn<bool>("changeHotkey");
        QTest::addRow("mode") << false;
        QTest::addRow("hotkey") << true;
    }

    // The value set is the same as the old one, so the setters must drop the press even when
    // nothing changes. Without that, the release at 0.1 would be a tap and would start.
    void changingTheModeForgetsThePress()
    {
        QFETCH(bool, changeHotkey);
        HotkeyEngine engine(Hotkey::standard(), HotkeyMode::tap);
        EventScript events;
        QVERIFY(!engine.handle(*events.event(QStringLiteral("+lopt")), 0.0, SessionPhase::idle));
        if (changeHotkey)
            engine.setHotkey(Hotkey::standard());
        else
            engine.setMode(HotkeyMode::tap);
        QVERIFY(!engine.handle(*events.event(QStringLiteral("-lopt")), 0.1, SessionPhase::idle));
    }
};

WENDLOW_TEST_MAIN(TestHotkeyEngine)
#include "tst_HotkeyEngine.moc"
