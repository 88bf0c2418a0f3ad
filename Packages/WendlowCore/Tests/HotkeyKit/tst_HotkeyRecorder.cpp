/*
 * Feeds scripts of input events to a hotkey recorder and checks both what it settles on and at
 * which event. A script is cut at its spaces, each word becomes an event, and the first outcome
 * ends the test. A separate test checks what a click does, depending on two flags.
 */
#include "EventScript.h"
#include "HotkeyKit/HotkeyRecorder.h"
#include "HotkeyKit/HotkeyRecordingGate.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QTest>

// Each row feeds a script of events (see EventScript) to an empty recorder; the outcome is
// the first the recorder gives, at the event it gives it.
class TestHotkeyRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recording_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("atEvent"); // 0: recording goes on to the end
        QTest::addColumn<bool>("keptOld");
        QTest::addColumn<Hotkey>("hotkey");
        // A filler for rows that expect no recorded hotkey. recording() does not look at it there.
        const Hotkey none = Hotkey::standard();
        // A modifier may be the start of a combination, so it is recorded only when it is released
        // with nothing else pressed, here at event 2.
        QTest::addRow("lone left alt, at its release") << "+lopt -lopt" << 2 << false << Hotkey::standard();
        QTest::addRow("alt then shift, both released") << "+lopt +lsh -lsh -lopt" << 0 << false << none;
        QTest::addRow("alt K at the key-down") << "+lopt +k40" << 2 << false << Hotkey::key(40, ModifierSet::option);
        QTest::addRow("escape alone keeps the old") << "+k53" << 1 << true << none;
        QTest::addRow("ctrl escape is recorded") << "+lctl +k53" << 2 << false << Hotkey::key(53, ModifierSet::control);
        QTest::addRow("left click keeps the old") << "+m0" << 1 << true << none;
        QTest::addRow("right click keeps the old") << "+m1" << 1 << true << none;
        QTest::addRow("middle click") << "+m2" << 1 << false << Hotkey::mouseButton(2);
        QTest::addRow("pedal on button 4") << "+m3" << 1 << false << Hotkey::mouseButton(3);
        // The first four words give no outcome: a repeat, a key release and two button releases.
        // The F5 key-down is event 5.
        QTest::addRow("repeats and releases ignored") << "+k3r -k3 -m4 -m2 +k96" << 5 << false << Hotkey::key(96);
        QTest::addRow("key between modifier down and up") << "+lctl +m2" << 2 << false << Hotkey::mouseButton(2);
        // A key release with no press before it must not count as a key used along with the
        // modifier.
        QTest::addRow("modifier after a released key") << "-k0 +rsh -rsh" << 3 << false
                                                       << Hotkey::modifier(ModifierKey::rightShift);
        // Code 300 cannot be a hotkey. The recorder gives no outcome and stays ready, so the next
        // key is recorded at event 2.
        QTest::addRow("key without a stored code goes on") << "+k300 +k96" << 2 << false << Hotkey::key(96);
        QTest::addRow("button above 31 goes on") << "+m40 +m2" << 2 << false << Hotkey::mouseButton(2);
    }

    void recording()
    {
        QFETCH(QString, script);
        QFETCH(int, atEvent);
        QFETCH(bool, keptOld);
        QFETCH(Hotkey, hotkey);
        HotkeyRecorder recorder;
        EventScript events;
        const QStringList words = script.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            const auto outcome = recorder.handle(*events.event(words[i]));
            if (!outcome)
                continue;
            // Events are counted from 1, which leaves 0 free to mean that no outcome is expected.
            QCOMPARE(i + 1, atEvent);
            const auto expected = keptOld ? HotkeyRecorder::Outcome::keptOld() : HotkeyRecorder::Outcome::recorded(hotkey);
            QVERIFY(*outcome == expected);
            return;
        }
        // Reached only when the whole script gave no outcome, so it fails for any row that
        // expected one.
        QCOMPARE(0, atEvent);
    }

    void gate()
    {
        // While the first flag is true a click cancels, whatever the second says. The second
        // decides only when the first is false.
        QCOMPARE(HotkeyRecordingGate::onClick(true, true), HotkeyRecordingGate::cancelRecording);
        QCOMPARE(HotkeyRecordingGate::onClick(true, false), HotkeyRecordingGate::cancelRecording);
        QCOMPARE(HotkeyRecordingGate::onClick(false, true), HotkeyRecordingGate::startRecording);
        QCOMPARE(HotkeyRecordingGate::onClick(false, false), HotkeyRecordingGate::needsAccessibility);
    }
};

WENDLOW_TEST_MAIN(TestHotkeyRecorder)
#include "tst_HotkeyRecorder.moc"
