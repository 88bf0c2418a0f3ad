/*
 * Checks which setup steps are shown, where they start and whether they end with a ready page, all
 * derived from two flags: setup already completed, and permissions granted. SetupPlan::make turns
 * the flags into a plan, and the accessors are compared with one row for each of the four
 * combinations. The remaining tests cover the raw step numbers, plans built directly from a list
 * of steps, and equality.
 */
#include "TestEnvironment.h"
#include "TextKit/SetupPlan.h"

#include <QTest>

using Step = SetupPlan::Step;
using Steps = QList<Step>;
// These must come before the class, since a metatype specialization has to be seen before
// addColumn and QFETCH first use the type.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::optional<Step>)

class SetupPlanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void make_data()
    {
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<bool>("permissionsGranted");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Step>("firstStep");
        QTest::addColumn<bool>("endsWithReady");
        QTest::addColumn<bool>("permissionsOnly");
        const Steps all{Step::permissions, Step::microphone, Step::speechModel};
        QTest::newRow("first run, nothing granted") << false << false << all << Step::permissions << true << false;
        // Granted permissions move only the starting point to the microphone; the permissions step
        // stays in the list.
        QTest::newRow("first run, both granted") << false << true << all << Step::microphone << true << false;
        QTest::newRow("complete, a permission missing")
            << true << false << Steps{Step::permissions} << Step::permissions << false << true;
        // Once setup is complete the plan is the permissions step alone, whether or not anything
        // is still missing.
        QTest::newRow("complete, both granted")
            << true << true << Steps{Step::permissions} << Step::permissions << false << true;
    }

    void make()
    {
        QFETCH(bool, setupComplete);
        QFETCH(bool, permissionsGranted);
        QFETCH(Steps, steps);
        QFETCH(Step, firstStep);
        QFETCH(bool, endsWithReady);
        QFETCH(bool, permissionsOnly);
        const SetupPlan plan = SetupPlan::make(setupComplete, permissionsGranted);
        QCOMPARE(plan.steps(), steps);
        QCOMPARE(plan.firstStep(), firstStep);
        QCOMPARE(plan.endsWithReady(), endsWithReady);
        QCOMPARE(plan.isPermissionsOnly(), permissionsOnly);
        // The same inputs give an equal plan.
        QVERIFY(plan == SetupPlan::make(setupComplete, permissionsGranted));
    }

    void stepFromRaw_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<std::optional<Step>>("step");
        QTest::newRow("-1") << -1 << std::optional<Step>();
        // Raw numbers start at 1, so 0 is as invalid as -1 or 4 and gives no step.
        QTest::newRow("0") << 0 << std::optional<Step>();
        QTest::newRow("1 permissions") << 1 << std::optional(Step::permissions);
        QTest::newRow("2 microphone") << 2 << std::optional(Step::microphone);
        QTest::newRow("3 speech model") << 3 << std::optional(Step::speechModel);
        QTest::newRow("4") << 4 << std::optional<Step>();
    }

    void stepFromRaw()
    {
        QFETCH(int, raw);
        QFETCH(std::optional<Step>, step);
        QCOMPARE(SetupPlan::stepFromRaw(raw), step);
        // For a valid step the conversion must also lead back to the same number.
        if (step)
            QCOMPARE(SetupPlan::raw(*step), raw);
    }

    void permissionsOnlyAndEnds_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("permissionsOnly");
        QTest::addColumn<int>("firstRaw");
        QTest::addColumn<int>("lastRaw");
        // Without steps the ends fall back to the full range, 1 to 3, and the plan does not count
        // as permissions only.
        QTest::newRow("empty") << Steps{} << false << 1 << 3;
        QTest::newRow("permissions alone") << Steps{Step::permissions} << true << 1 << 1;
        QTest::newRow("another single step") << Steps{Step::speechModel} << false << 3 << 3;
        QTest::newRow("permissions and more") << Steps{Step::permissions, Step::microphone} << false << 1 << 2;
    }

    void permissionsOnlyAndEnds()
    {
        QFETCH(Steps, steps);
        QFETCH(bool, permissionsOnly);
        QFETCH(int, firstRaw);
        QFETCH(int, lastRaw);
        // The first step passed here is the same in every row, yet the speech model row expects 3
        // for firstRaw: the ends come from the list, not from the first step.
        const SetupPlan plan(steps, Step::permissions, false);
        QCOMPARE(plan.isPermissionsOnly(), permissionsOnly);
        QCOMPARE(plan.firstRaw(), firstRaw);
        QCOMPARE(plan.lastRaw(), lastRaw);
    }

    void plansDifferingOnlyInFirstStepDiffer()
    {
        const SetupPlan notGranted = SetupPlan::make(false, false);
        const SetupPlan granted = SetupPlan::make(false, true);
        QCOMPARE(notGranted.steps(), granted.steps());
        QCOMPARE(notGranted.endsWithReady(), granted.endsWithReady());
        // Steps and ending are equal here, so only the first step (permissions against microphone)
        // can tell the plans apart; equality has to include it.
        QVERIFY(!(notGranted == granted));
    }
};

WENDLOW_TEST_MAIN(SetupPlanTest)
#include "tst_SetupPlan.moc"
