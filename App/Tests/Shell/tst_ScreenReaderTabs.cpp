// The real program's page tabs as a screen reader's user meets them over the accessibility bus:
// each reads as a page tab, its action shows its page, and one tab reads as selected at a time.
#include "AccessibleTree.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace {

constexpr int longWait = 60000;
const QString pageTab = QStringLiteral("page tab");

// Performs the first action of the program's showing element of that role and name, as a screen
// reader does on Enter; false when it has none.
bool perform(const WendlowProgram &program, const QString &role, const QString &name)
{
    QProcess performer;
    performer.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(WENDLOW_TEST_DATA "/do_action.py"),
                     QString::number(program.pid()), role, name});
    if (!QTest::qWaitFor([&] { return performer.state() == QProcess::NotRunning; }, 20000)) {
        performer.kill();
        performer.waitForFinished(2000);
        return false;
    }
    return performer.exitStatus() == QProcess::NormalExit && performer.exitCode() == 0;
}

// What a screen reader reads of the main window now: the page tabs that read as selected and
// whether an element of that role and name shows.
struct Reading
{
    QStringList selectedTabs;
    bool shows = false;
};

Reading read(const WendlowProgram &program, const QString &role, const QString &name)
{
    Reading reading;
    for (const AccessibleTree::Element &element : AccessibleTree::readProcess(program.pid())) {
        if (!element.states.contains(QStringLiteral("showing")))
            continue;
        if (element.role == pageTab && element.states.contains(QStringLiteral("selected")))
            reading.selectedTabs << element.name;
        if (element.role == role && element.name == name)
            reading.shows = true;
    }
    return reading;
}

} // namespace

class TestScreenReaderTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs scripts/desktop-session");
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    void eachTabsActionShowsItsPageAndSelectsOnlyIt()
    {
        WendlowProgram program;
        program.markSetUp();
        program.environment().insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(QStringLiteral("First window: home"), longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([&] { return read(program, pageTab, u"Home"_qs).selectedTabs == QStringList{u"Home"_qs}; },
                                longWait));

        // Each page with an element only it shows.
        const QList<std::tuple<QString, QString, QString>> pages{
            {u"History"_qs, u"text"_qs, u"Search words, names, anything you said"_qs},
            {u"Settings"_qs, u"push button"_qs, u"Help for Hotkey"_qs},
        };
        for (const auto &[tab, role, name] : pages) {
            QVERIFY2(!read(program, role, name).shows, qPrintable(tab));
            QVERIFY2(QTest::qWaitFor([&] { return perform(program, pageTab, tab); }, longWait), qPrintable(tab));
            QVERIFY2(program.waitForLog(QStringLiteral("Showing the %1 page").arg(tab), longWait), qPrintable(tab));
            Reading reading;
            QVERIFY2(QTest::qWaitFor([&] {
                         reading = read(program, role, name);
                         return reading.shows && reading.selectedTabs == QStringList{tab};
                     }, longWait),
                     qPrintable(tab + u": selected "_qs + reading.selectedTabs.join(u", "_qs)
                                + (reading.shows ? u""_qs : u", its page does not show"_qs)));
        }
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
    }
};

// The program is read and pressed over an accessibility bus of this test's own, which no other
// test's programs join or switch.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestScreenReaderTabs, QApplication)
#include "tst_ScreenReaderTabs.moc"
