/*
 * Checks an estimate of the time left, worked out from pairs of progress and time, and the words
 * it is shown in. Rows of samples are fed in order to a fresh TimeRemaining, whose seconds and
 * text are then compared. The last test calls the static describe alone, which pins the rounding
 * without samples. Time is a plain number handed to record, so no test waits for a real clock.
 */
#include "TestEnvironment.h"
#include "TextKit/TimeRemaining.h"

#include <QTest>

using Samples = QList<QPair<double, double>>; // (fraction, time)

class TimeRemainingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void estimates_data()
    {
        QTest::addColumn<Samples>("samples");
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<QString>("text");
        const QString estimating = QStringLiteral("Estimating time left…");
        QTest::newRow("nothing yet") << Samples{} << std::optional<double>() << estimating;
        QTest::newRow("three seconds of progress") << Samples{{0.10, 0}, {0.40, 3}} << std::optional<double>(6.0)
                                                   << "Almost done";
        QTest::newRow("not yet three seconds") << Samples{{0.10, 0}, {0.40, 2.9}} << std::optional<double>()
                                               << estimating;
        QTest::newRow("no rise") << Samples{{0.3, 0}, {0.3, 5}} << std::optional<double>() << estimating;
        // The fall from 0.50 to 0.35 does not restart the estimate: 0.50 gained in 5 s is 0.1 a
        // second, so the remaining 0.40 takes 4 s.
        QTest::newRow("small fall ignored") << Samples{{0.10, 0}, {0.50, 2}, {0.35, 3}, {0.60, 5}}
                                            << std::optional<double>(4.0) << "Almost done";
        // A fall of 0.30 discards what came before: 0.10 gained from 3 s to 6 s leaves 0.70 to go,
        // which takes 21 s.
        QTest::newRow("big fall starts again") << Samples{{0.10, 0}, {0.50, 2}, {0.20, 3}, {0.30, 6}}
                                               << std::optional<double>(21.0) << "About 20 seconds left";
        QTest::newRow("stall beyond eight seconds") << Samples{{0.10, 0}, {0.40, 3}, {0.40, 11.5}}
                                                    << std::optional<double>() << estimating;
        // At 14.5 s the samples at 0 s and 3 s are too old to count: 0.03 gained in 3 s is 0.01 a
        // second, so 0.57 takes 57 s.
        QTest::newRow("moving again after a stall") << Samples{{0.10, 0}, {0.40, 3}, {0.40, 11.5}, {0.43, 14.5}}
                                                    << std::optional<double>(57.0) << "About a minute left";
    }

    void estimates()
    {
        QFETCH(Samples, samples);
        QFETCH(std::optional<double>, seconds);
        QFETCH(QString, text);
        TimeRemaining estimate;
        for (const auto &[fraction, time] : samples)
            estimate.record(fraction, time);
        const auto left = estimate.seconds();
        // Has to come first: QCOMPARE leaves the test on a mismatch, so *left is read only when it
        // holds a value.
        QCOMPARE(bool(left), bool(seconds));
        if (seconds)
            QVERIFY2(qAbs(*left - *seconds) < 1e-6, qPrintable(QString::number(*left)));
        QCOMPARE(estimate.text(), text);
    }

    void windowKeepsEightSeconds()
    {
        TimeRemaining estimate;
        for (int t = 0; t <= 20; ++t)
            estimate.record(t / 100.0, t);
        // At t = 20 the sample exactly 8 s old still counts, so those from 12 to 20 stay, nine in
        // all.
        QCOMPARE(estimate.samples.first().time, 12.0);
        QCOMPARE(estimate.samples.size(), 9);
    }

    void describe_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("9.9 s") << 9.9 << "Almost done";
        QTest::newRow("10 s") << 10.0 << "About 10 seconds left";
        QTest::newRow("14 s") << 14.0 << "About 10 seconds left";
        QTest::newRow("15 s") << 15.0 << "About 20 seconds left";
        QTest::newRow("54 s") << 54.0 << "About 50 seconds left";
        QTest::newRow("55 s") << 55.0 << "About a minute left";
        QTest::newRow("89 s") << 89.0 << "About a minute left";
        QTest::newRow("90 s") << 90.0 << "About 2 minutes left";
        QTest::newRow("3599 s") << 3599.0 << "About 60 minutes left";
        QTest::newRow("3600 s") << 3600.0 << "About an hour left";
        QTest::newRow("5399 s") << 5399.0 << "About an hour left";
        QTest::newRow("5400 s") << 5400.0 << "About 2 hours left";
        // 2.5 hours goes up to 3; rounding halves to the even number would give 2.
        QTest::newRow("9000 s") << 9000.0 << "About 3 hours left";
    }

    void describe()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeRemaining::describe(seconds), text);
    }
};

WENDLOW_TEST_MAIN(TimeRemainingTest)
#include "tst_TimeRemaining.moc"
