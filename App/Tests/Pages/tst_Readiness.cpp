// What the Home page says still needs setting up: the readiness rule from its readings, the
// card's buttons, and the accessibility repair's remembered dates.
#include "InsertKit/AccessibilityReset.h"
#include "Pages/Readiness.h"
#include "Pages/ReadinessCard.h"
#include "Services/AccessibilityRepair.h"
#include "Services/Permissions.h"
#include "Services/WaylandSession.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "Utils/Clock.h"
#include "Utils/FutureWatch.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Step = Readiness::Step;
using OptionalSeconds = std::optional<int>;

// QTest finds the type of a table cell through Qt's metatypes, so addColumn<OptionalSeconds>() and
// QFETCH need this declaration.
Q_DECLARE_METATYPE(OptionalSeconds)

namespace {

// The "now" that these tests measure from. It is fixed and in UTC, so neither the time of the run
// nor the local time zone moves an age across a limit.
const QDateTime moment(QDate(2025, 3, 14), QTime(10, 0, 0), Qt::UTC);

// Turns an age into a date: 30 gives 09:59:30, and -60 gives a date one minute after moment. No
// value stays no date, which stands for "never happened".
std::optional<QDateTime> ago(OptionalSeconds seconds)
{
    return seconds ? std::optional<QDateTime>(moment.addSecs(-*seconds)) : std::nullopt;
}

// "id: button | fix", one line per problem, in order.
QStringList describe(const Readiness &readiness)
{
    QStringList lines;
    // A problem without a fix leaves nothing after the bar, so "ax: title | " with its trailing
    // space says that no fix is offered. A missing button title shows the same way before the bar.
    for (const Readiness::Problem &problem : readiness.problems)
        lines << problem.id + u": "_qs + problem.actionTitle + u" | "_qs + (problem.fix ? problem.fix->title : QString());
    return lines;
}

// A clock that stands still at a chosen date, so a date stored by the code under test can be
// compared exactly. Its monotonic time stays 0, so no time passes by that measure either.
class FixedClock : public Clock
{
public:
    QDateTime at = moment;
    QDateTime currentDateTime() const override { return at; }
    qint64 currentMonotonicMs() const override { return 0; }
};

} // namespace

// QTest runs each private slot as a test. A slot ending in _data fills the table for the slot
// named without that ending, which then runs once per row.
class TestReadiness : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is one full set of readings and the lines expected from describe(). The columns
    // reset and failure are ages in seconds before moment. Where no accessibility row is expected,
    // the explanation is left empty and is not compared.
    void problems_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<bool>("bus");
        QTest::addColumn<bool>("promptShown");
        QTest::addColumn<OptionalSeconds>("reset");
        QTest::addColumn<OptionalSeconds>("failure");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<QString>("explanation"); // of the accessibility row

        const OptionalSeconds none;
        const QString open = Readiness::openSettingsTitle();
        const QString allow = Readiness::allowTitle();
        const QString fix = Readiness::fixTitle();
        const QString ask = Readiness::accessibilityExplanation();
        // Beside Allow the row says what it switches on.
        const QString askAllow = ask + u" "_qs + Permissions::allowEffectText();
        QTest::addRow("all ready") << true << true << true << true << none << none << true << QStringList() << QString();
        // A failure that was remembered has no say once the bus is on: it colours the explanation
        // of a problem but does not make one.
        QTest::addRow("ready, old failure") << true << true << true << true << none << OptionalSeconds(5) << true
                                            << QStringList() << QString();
        // The missing sound server alone gives the microphone row. The prompt was not shown here
        // either, yet that adds nothing while the bus is on.
        QTest::addRow("no sound server") << false << true << true << false << none << none << true
                                         << QStringList{u"mic: "_qs + open + u" | "_qs} << QString();
        // Without a settings program there is nothing for the button to open, so its title goes
        // while the problem stays.
        QTest::addRow("no sound server, no settings program") << false << true << true << false << none << none << false
                                                              << QStringList{u"mic:  | "_qs} << QString();
        // The microphone comes first, then accessibility. As the prompt was not shown yet, the
        // second row offers Allow instead of the settings.
        QTest::addRow("both missing, never asked") << false << true << false << false << none << none << true
                                                   << QStringList{u"mic: "_qs + open + u" | "_qs, u"ax: "_qs + allow + u" | "_qs} << askAllow;
        QTest::addRow("bus off, never asked") << true << true << false << false << none << none << true
                                              << QStringList{u"ax: "_qs + allow + u" | "_qs} << askAllow;
        // Once the prompt has been shown, Allow gives way to opening the settings, and the repair
        // is offered as a fix beside it.
        QTest::addRow("bus off, asked") << true << true << false << true << none << none << true
                                        << QStringList{u"ax: "_qs + open + u" | "_qs + fix} << ask;
        // The repair does not depend on a settings program, so the fix stays when the other button
        // goes.
        QTest::addRow("asked, no settings program") << true << true << false << true << none << none << false
                                                    << QStringList{u"ax:  | "_qs + fix} << ask;
        // Soon after a repair it is not offered again, and the explanation tells what to do after
        // it.
        QTest::addRow("repaired 30 s ago") << true << true << false << true << OptionalSeconds(30) << none << true
                                           << QStringList{u"ax: "_qs + open + u" | "_qs} << Readiness::afterResetExplanation();
        QTest::addRow("repaired 599 s ago") << true << true << false << true << OptionalSeconds(599) << none << true
                                            << QStringList{u"ax: "_qs + open + u" | "_qs} << Readiness::afterResetExplanation();
        // The edge of the waiting time: at 599 s the repair still counts as recent, at 600 s it no
        // longer does and the fix comes back.
        QTest::addRow("repaired 600 s ago") << true << true << false << true << OptionalSeconds(600) << none << true
                                            << QStringList{u"ax: "_qs + open + u" | "_qs + fix} << ask;
        QTest::addRow("repaired 601 s ago, never asked") << true << true << false << false << OptionalSeconds(601) << none << true
                                                         << QStringList{u"ax: "_qs + allow + u" | "_qs} << askAllow;
        // A clock that was set back can leave such a date. The age is then -60 s, which is below
        // 600, so it counts as a recent repair.
        QTest::addRow("repair dated in the future") << true << true << false << true << OptionalSeconds(-60) << none << true
                                                    << QStringList{u"ax: "_qs + open + u" | "_qs} << Readiness::afterResetExplanation();
        // The failure, 10 s ago, is later than the repair, 20 s ago, so the steps to do by hand
        // are shown in place of the text after a repair.
        QTest::addRow("failed after the repair") << true << true << false << true << OptionalSeconds(20) << OptionalSeconds(10)
                                                 << true << QStringList{u"ax: "_qs + open + u" | "_qs}
                                                 << AccessibilityReset::manualSteps();
        // With equal dates the repair wins: a failure has to be strictly later to count.
        QTest::addRow("failed and repaired in the same second") << true << true << false << true << OptionalSeconds(10)
                                                                << OptionalSeconds(10) << true
                                                                << QStringList{u"ax: "_qs + open + u" | "_qs}
                                                                << Readiness::afterResetExplanation();
        QTest::addRow("no X11 session") << true << false << false << true << none << none << true
                                        << QStringList{u"ax:  | "_qs} << Readiness::noX11Explanation();
        // Without X11 input the row appears even with the bus on, and it has no button and no fix
        // whatever the prompt's state.
        QTest::addRow("no X11 session, bus on") << true << false << true << false << none << none << true
                                                << QStringList{u"ax:  | "_qs} << Readiness::noX11Explanation();
    }

    void problems()
    {
        QFETCH(bool, sound);
        QFETCH(bool, x11);
        QFETCH(bool, bus);
        QFETCH(bool, promptShown);
        QFETCH(OptionalSeconds, reset);
        QFETCH(OptionalSeconds, failure);
        QFETCH(bool, settings);
        QFETCH(QStringList, problems);
        QFETCH(QString, explanation);
        // The fields hasReading and wayland keep their defaults. The expected rows need these to
        // mean that a reading was taken and that the session is not a Wayland one.
        Readiness::Inputs inputs;
        inputs.soundServerAnswers = sound;
        inputs.x11Input = x11;
        inputs.busEnabled = bus;
        inputs.promptShown = promptShown;
        inputs.resetAt = ago(reset);
        inputs.failedAt = ago(failure);
        inputs.now = moment;
        inputs.hasSettingsProgram = settings;
        const Readiness readiness = Readiness::make(inputs);
        // Compares number, order and titles first, so the loop below only has to look at the
        // explanations.
        QCOMPARE(describe(readiness), problems);
        for (const Readiness::Problem &problem : readiness.problems) {
            if (problem.id == u"ax"_qs)
                QCOMPARE(problem.explanation, explanation);
            else
                QCOMPARE(problem.explanation, Readiness::microphoneExplanation());
            // A title without a step, or a step without a title, would be a dead button.
            QCOMPARE(problem.actionTitle.isEmpty(), problem.action == Step::none);
        }
    }

    void nothingIsReportedBeforeTheFirstReading()
    {
        Readiness::Inputs inputs;
        // The two readings below would otherwise give two problems; without a first reading they
        // are not yet facts to report.
        inputs.hasReading = false;
        inputs.soundServerAnswers = false;
        inputs.busEnabled = false;
        QVERIFY(Readiness::make(inputs).problems.isEmpty());
    }

    void currentReadsThePermissions()
    {
        Permissions::Reading reading{Permissions::Microphone::denied, false, true};
        Permissions permissions([&] { return reading; });
        QVERIFY(Readiness::current(permissions).problems.isEmpty());
        permissions.refresh();
        // The spy is made after refresh(), which works because the new reading is announced later,
        // from the event loop. A signal sent from inside refresh() would be missed and wait()
        // would time out.
        QSignalSpy changed(&permissions, &Permissions::changed);
        QVERIFY(changed.wait());
        // The stored flag decides between Allow and the settings, so it is cleared before the
        // first look at the accessibility row, which stands at index 1 after the microphone.
        Defaults::shared().remove(Permissions::promptShownKey);
        QCOMPARE(describe(Readiness::current(permissions)).size(), 2);
        QCOMPARE(Readiness::current(permissions).problems.at(1).action, Step::requestAccessibility);
        Defaults::shared().setBool(Permissions::promptShownKey, true);
        // Only the stored flag has changed since the last check, so the same reading now gives a
        // row with the repair as its fix.
        QVERIFY(Readiness::current(permissions).problems.at(1).fix.has_value());
        Defaults::shared().remove(Permissions::promptShownKey);
    }

    void cardButtonsRunTheirSteps()
    {
        Readiness::Inputs inputs;
        inputs.soundServerAnswers = false;
        inputs.busEnabled = false;
        inputs.promptShown = true;
        inputs.now = moment;
        QList<Step> ran;
        ReadinessCard card(Readiness::make(inputs), [&](Step step) { ran << step; });
        QCOMPARE(card.explanation(u"mic"_qs)->text(), Readiness::microphoneExplanation());
        // Plain text keeps the label from taking an explanation for rich text, as a QLabel may do
        // by default.
        QCOMPARE(card.explanation(u"mic"_qs)->textFormat(), Qt::PlainText);
        QVERIFY(!card.fixButton(u"mic"_qs));
        card.actionButton(u"mic"_qs)->click();
        card.actionButton(u"ax"_qs)->click();
        QCOMPARE(card.fixButton(u"ax"_qs)->text(), Readiness::fixTitle());
        card.fixButton(u"ax"_qs)->click();
        // The clicks arrive as steps in the order they were made. The inner parentheses keep the
        // commas of the list from splitting the macro's arguments.
        QCOMPARE(ran, (QList<Step>{Step::openSoundSettings, Step::openAccessibilitySettings, Step::repairAccessibility}));

        // A changed reading rebuilds the rows; the same one keeps them.
        QPointer<QPushButton> kept = card.actionButton(u"mic"_qs);
        // The inputs are unchanged. Had the rows been rebuilt, the old button would be gone, the
        // QPointer would be null and the comparison below would fail.
        card.setReadiness(Readiness::make(inputs));
        QCOMPARE(card.actionButton(u"mic"_qs), kept.data());
        inputs.soundServerAnswers = true;
        card.setReadiness(Readiness::make(inputs));
        // With the sound server back the microphone row has no button to return, while the
        // accessibility row is still there.
        QVERIFY(!card.actionButton(u"mic"_qs));
        QVERIFY(card.actionButton(u"ax"_qs));
    }

    void repairRemembersItsOutcome_data()
    {
        // What the second function given to AccessibilityReset answers, that is, whether the
        // setting is found on afterwards.
        QTest::addColumn<bool>("readsBack");
        QTest::addRow("worked") << true;
        QTest::addRow("answered but still off") << false;
    }

    void repairRemembersItsOutcome()
    {
        QFETCH(bool, readsBack);
        FixedClock clock;
        // Installed before the run, so the date that the run stores is exactly moment.
        Clock::setForTesting(&clock);
        Defaults::shared().remove(AccessibilityRepair::resetAtKey);
        Defaults::shared().remove(AccessibilityRepair::failedAtKey);
        // The first function answers true in both rows, so the outcome rests on reading the
        // setting back, not on the call having been answered.
        const QFuture<bool> run =
            AccessibilityRepair::run(AccessibilityReset([](bool) { return true; }, [=] { return readsBack; }));
        QTRY_VERIFY(run.isFinished());
        QCOMPARE(run.result(), readsBack);
        // One outcome stores one date: success leaves only resetAt, failure only failedAt. That is
        // why both keys are removed before the run.
        QCOMPARE(AccessibilityRepair::resetAt(), readsBack ? std::optional<QDateTime>(moment) : std::nullopt);
        QCOMPARE(AccessibilityRepair::failedAt(), readsBack ? std::nullopt : std::optional<QDateTime>(moment));

        // The card the Home page draws next.
        Readiness::Inputs inputs;
        inputs.busEnabled = false;
        inputs.promptShown = true;
        inputs.resetAt = AccessibilityRepair::resetAt();
        inputs.failedAt = AccessibilityRepair::failedAt();
        // 30 s after the outcome is well inside the 600 s during which a repair counts as recent.
        inputs.now = moment.addSecs(30);
        QCOMPARE(Readiness::make(inputs).problems.at(0).explanation,
                 readsBack ? Readiness::afterResetExplanation() : AccessibilityReset::manualSteps());
        Clock::setForTesting(nullptr);
    }

    // A Wayland session is named after the other problems, with no button (nothing here can
    // change the session), and only when X11 input works at all (else the X11 problem says it).
    void aWaylandSessionComesLast()
    {
        Readiness::Inputs inputs;
        inputs.wayland = true;
        // All other inputs keep their defaults, so the Wayland line stands alone, with neither a
        // button nor a fix.
        QCOMPARE(describe(Readiness::make(inputs)), QStringList{u"wayland:  | "_qs});
        QCOMPARE(Readiness::make(inputs).problems.at(0).explanation, WaylandSession::explanation());
        inputs.soundServerAnswers = false;
        inputs.busEnabled = false;
        // Takes the button from the microphone row only. Allow asks for the permission itself and
        // needs no settings program.
        inputs.hasSettingsProgram = false;
        QCOMPARE(describe(Readiness::make(inputs)),
                 (QStringList{u"mic:  | "_qs, u"ax: "_qs + Readiness::allowTitle() + u" | "_qs, u"wayland:  | "_qs}));
        inputs.x11Input = false;
        QCOMPARE(describe(Readiness::make(inputs)), (QStringList{u"mic:  | "_qs, u"ax:  | "_qs}));
    }

    // The limit goes to the log once a process, and only in a Wayland session.
    void aWaylandSessionIsLoggedOnce()
    {
        // A message handler is a plain function pointer, so the lambda may capture nothing. It can
        // still reach a static variable.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                     const QString &message) {
            if (QLatin1String(context.category) == QLatin1String("com.pardu.wendlow.permissions"))
                lines << message;
        });
        // These environments are built by hand, so the session the test runs in does not matter.
        QProcessEnvironment x11;
        x11.insert(u"XDG_SESSION_TYPE"_qs, u"x11"_qs);
        QProcessEnvironment wayland;
        wayland.insert(u"WAYLAND_DISPLAY"_qs, u"wayland-0"_qs);
        // The X11 call comes first to show that it logs nothing and does not use up the one
        // message. The two Wayland calls then give one line between them.
        WaylandSession::logOnce(x11);
        WaylandSession::logOnce(wayland);
        WaylandSession::logOnce(wayland);
        // Put back before the comparison, because a failing QCOMPARE returns from the method at
        // once.
        qInstallMessageHandler(previous);
        QCOMPARE(lines, QStringList{u"Wayland session: the hotkey and typing reach X11 programs only"_qs});
    }

    void storedDatesOfAnotherTypeReadAsNone()
    {
        // The key holds text that is no date, which must read as "never repaired" and not as some
        // default date.
        Defaults::shared().setString(AccessibilityRepair::resetAtKey, u"yesterday"_qs);
        QVERIFY(!AccessibilityRepair::resetAt());
        Defaults::shared().remove(AccessibilityRepair::resetAtKey);
    }
};

// The card is a widget, so these tests need a QApplication and not just a QCoreApplication.
WENDLOW_TEST_MAIN_WITH(TestReadiness, QApplication)
#include "tst_Readiness.moc"
