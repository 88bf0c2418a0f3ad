// The repair of a stale accessibility grant: the stage rule with its 600-second memory, the
// repair's success rule with stand-in bus calls, and once on the test desktop's real bus.
#include "DesktopTest.h"
#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/AccessibilityReset.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QtTest>

using Stage = AccessibilityReset::Stage;
using OptionalSeconds = std::optional<int>;

// Lets the test tables carry these types as columns and `QFETCH` read them back.
Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(OptionalSeconds)

namespace {

// A fixed moment handed to the rule in place of the clock, so the rows at 599 and 600 seconds give
// the same result however slowly the test runs.
const QDateTime now(QDate(2025, 3, 14), QTime(10, 0, 0), Qt::UTC);

// A date that many seconds before now (negative: after now).
std::optional<QDateTime> ago(OptionalSeconds seconds)
{
    if (!seconds)
        return std::nullopt;
    // 30 gives 09:59:30 and -3600 gives 11:00:00; no value stays no date, meaning that it never
    // happened.
    return now.addSecs(-*seconds);
}

} // namespace

// The stage and success tests hand in their own times and calls, so they run without a desktop.
// Only `repairsTheRealBus` and the clean-up switch a bus, and both first ask whether the test
// desktop is there.
class AccessibilityResetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stage_data()
    {
        QTest::addColumn<bool>("promptShown");
        // Both time columns hold seconds before `now`, turned into dates by `ago` in the test
        // itself.
        QTest::addColumn<OptionalSeconds>("reset");
        QTest::addColumn<OptionalSeconds>("failure");
        QTest::addColumn<Stage>("stage");
        const OptionalSeconds none;
        QTest::addRow("never asked, never repaired") << false << none << none << Stage::askFirst;
        QTest::addRow("asked, never repaired") << true << none << none << Stage::offerFix;
        QTest::addRow("repair 30 s ago") << true << OptionalSeconds(30) << none << Stage::afterReset;
        QTest::addRow("repair 599 s ago") << true << OptionalSeconds(599) << none << Stage::afterReset;
        // The end of the memory is exclusive: 599 seconds still counts, 600 does not, and the
        // stage falls back to what `promptShown` alone gives.
        QTest::addRow("repair 600 s ago is forgotten") << true << OptionalSeconds(600) << none << Stage::offerFix;
        QTest::addRow("repair 601 s ago is forgotten") << true << OptionalSeconds(601) << none << Stage::offerFix;
        QTest::addRow("old repair, prompt never shown") << false << OptionalSeconds(601) << none << Stage::askFirst;
        // An hour ahead is an age of -3600 seconds, which is below the limit and so counts as
        // recent.
        QTest::addRow("repair dated in the future") << true << OptionalSeconds(-3600) << none << Stage::afterReset;
        QTest::addRow("failure 10 s ago") << true << none << OptionalSeconds(10) << Stage::resetFailed;
        // No prompt was shown here, yet the stage is not `askFirst`: a recent failure is looked at
        // before the prompt.
        QTest::addRow("failure 599 s ago") << false << none << OptionalSeconds(599) << Stage::resetFailed;
        QTest::addRow("failure 600 s ago is forgotten") << true << none << OptionalSeconds(600) << Stage::offerFix;
        // With both dates recent the later one decides: a failure 10 seconds ago is later than a
        // repair 20 seconds ago. On a tie the repair wins, as the row with 15 and 15 shows.
        QTest::addRow("failure after the repair") << true << OptionalSeconds(20) << OptionalSeconds(10) << Stage::resetFailed;
        QTest::addRow("repair after the failure") << true << OptionalSeconds(10) << OptionalSeconds(20) << Stage::afterReset;
        QTest::addRow("same moment is a repair") << true << OptionalSeconds(15) << OptionalSeconds(15) << Stage::afterReset;
        QTest::addRow("recent failure, forgotten repair") << true << OptionalSeconds(900) << OptionalSeconds(5) << Stage::resetFailed;
        QTest::addRow("recent repair, forgotten failure") << true << OptionalSeconds(5) << OptionalSeconds(900) << Stage::afterReset;
    }

    void stage()
    {
        QFETCH(bool, promptShown);
        QFETCH(OptionalSeconds, reset);
        QFETCH(OptionalSeconds, failure);
        QFETCH(Stage, stage);
        QCOMPARE(AccessibilityReset::stage(promptShown, ago(reset), ago(failure), now), stage);
    }

    void recentCountsToTheMillisecond()
    {
        // 599999 ms is the last age that counts; one millisecond more is forgotten. A missing date
        // and an invalid one are both treated as not recent.
        QVERIFY(AccessibilityReset::isRecent(now.addMSecs(-599999), now));
        QVERIFY(!AccessibilityReset::isRecent(now.addMSecs(-600000), now));
        QVERIFY(!AccessibilityReset::isRecent(std::nullopt, now));
        QVERIFY(!AccessibilityReset::isRecent(QDateTime(), now));
    }

    void successIsAFreshReading_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("readsBack");
        QTest::addColumn<bool>("success");
        QTest::addRow("answered and on") << true << true << true;
        QTest::addRow("answered but still off") << true << false << false;
        QTest::addRow("no answer, still off") << false << false << false;
        // The reading alone decides: a switch that got no answer may still have taken effect, and
        // an answer does not prove that it did.
        QTest::addRow("no answer, yet on") << false << true << true;
    }

    void successIsAFreshReading()
    {
        QFETCH(bool, answered);
        QFETCH(bool, readsBack);
        QFETCH(bool, success);
        QList<bool> sets;
        int reads = 0;
        const AccessibilityReset reset(
            [&](bool enabled) {
                sets << enabled;
                return answered;
            },
            [&] {
                ++reads;
                // The reading comes after the switch, never before.
                return sets.size() == 1 && readsBack;
            });
        QCOMPARE(reset.run(), success);
        // Exactly one switch, to on, and one reading are expected in every row, so a missing
        // answer neither repeats the switch nor skips the reading.
        QCOMPARE(sets, QList<bool>{true});
        QCOMPARE(reads, 1);
    }

    void repairsTheRealBus()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(AccessibilityAccess::hasX11Input());
        // Switched off first, since the checks after the repair would pass without it on a bus
        // that was already on.
        QVERIFY(AccessibilityAccess::setBusEnabled(false));
        // Tries again for a while, as the change may not be readable at once. After `run` plain
        // checks are enough, because its success already rests on a reading that was on.
        QTRY_VERIFY(!AccessibilityAccess::isBusEnabled());
        QVERIFY(!AccessibilityAccess::isTrusted());

        QVERIFY(AccessibilityReset().run());
        QVERIFY(AccessibilityAccess::isBusEnabled());
        QVERIFY(AccessibilityAccess::isTrusted());
    }

    // Runs after the last test even when one has failed, so a failure between switching off and
    // the repair does not leave the bus off.
    void cleanupTestCase()
    {
        if (DesktopTest::available())
            AccessibilityAccess::setBusEnabled(true);
    }
};

// The real bus is switched off and on again on a bus of this test's own, which no other test reads.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(AccessibilityResetTest, QCoreApplication)
#include "tst_AccessibilityReset.moc"
