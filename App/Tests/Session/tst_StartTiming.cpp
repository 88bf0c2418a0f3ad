/*
 * Checks how the delays from a dictation's trigger to its start tone and to its first captured
 * audio are kept and put into words. One test passes clock readings in seconds straight to the
 * function that builds the log line. The other goes through the marks StartTiming holds for the
 * whole process, where the order of trigger and mark calls decides what is read back.
 */
#include "Session/StartTiming.h"

#include "TestEnvironment.h"

#include <QTest>

// Lets the optional report be a column of the test data.
Q_DECLARE_METATYPE(std::optional<MicStartReport>)

class TestStartTiming : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data()
    {
        QTest::addColumn<double>("trigger");
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("audio");
        QTest::addColumn<std::optional<MicStartReport>>("mic");
        QTest::addColumn<QString>("expected");
        const MicStartReport usb{u"USB"_qs, 0, 0.012, 0.083, false};
        // The delay is the mark minus the trigger in whole milliseconds: 100.1824 - 100.0 is 182.4
        // ms, shown as 182, while the next row's 182.6 ms becomes 183.
        QTest::newRow("rounded down") << 100.0 << 100.1824 << 100.05 << std::optional(usb)
                                      << u"start timing: tone fired after 182 ms, first audio captured after 50 ms; "_qs
                                             + usb.summary();
        QTest::newRow("rounded up") << 100.0 << 100.1826 << 100.2 << std::optional<MicStartReport>()
                                    << u"start timing: tone fired after 183 ms, first audio captured after 200 ms"_qs;
        // A mark of 0 means that the event never happened. It has to read "none", not a delay of
        // minus 100 seconds.
        QTest::newRow("microphone failed") << 100.0 << 0.0 << 0.0 << std::optional<MicStartReport>()
                                           << u"start timing: tone fired after none, first audio captured after none"_qs;
        QTest::newRow("cancelled before the microphone ran")
            << 100.0 << 0.0 << 100.02 << std::optional(usb)
            << u"start timing: tone fired after none, first audio captured after 20 ms; "_qs + usb.summary();
        // Without a trigger there is no line at all; line() below turns the missing value into
        // this empty string.
        QTest::newRow("never triggered") << 0.0 << 0.0 << 0.0 << std::optional<MicStartReport>() << QString();
    }

    void line()
    {
        QFETCH(double, trigger);
        QFETCH(double, tone);
        QFETCH(double, audio);
        QFETCH(std::optional<MicStartReport>, mic);
        QFETCH(QString, expected);
        QCOMPARE(StartTiming::line(trigger, tone, audio, mic).value_or(QString()), expected);
    }

    void firstAudioIsKeptOncePerTrigger()
    {
        StartTiming::trigger();
        QCOMPARE(StartTiming::firstAudioDelay(), std::nullopt);
        StartTiming::markFirstAudio();
        const auto first = StartTiming::firstAudioDelay();
        QVERIFY(first && *first >= 0);
        // Lets the clock move on, so that a second mark which replaced the first would give a
        // visibly longer delay.
        QTest::qWait(20);
        StartTiming::markFirstAudio();
        QCOMPARE(StartTiming::firstAudioDelay(), first);
        StartTiming::trigger();
        // A new trigger forgets the marks of the one before, so an old delay can't be reported for
        // a new dictation.
        QCOMPARE(StartTiming::firstAudioDelay(), std::nullopt);
        QCOMPARE(StartTiming::toneDelay(), std::nullopt);
    }
};

WENDLOW_TEST_MAIN(TestStartTiming)
#include "tst_StartTiming.moc"
