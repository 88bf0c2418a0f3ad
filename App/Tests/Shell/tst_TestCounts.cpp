// How a run of the tests is counted, on a small project of Qt Test suites and a fuzzer added with
// this project's own CMake helpers (data/test-counts): a suite that skipped as a whole and
// exited 0 is skipped, not passed, judged by its own totals and never by a child's it shows; a
// suite that exited otherwise failed; the closing lines of scripts/test count passed, failed and
// skipped suites and name the functions and rows skipped inside suites that passed, and a run
// without results says so and fails instead of counting nothing; a fuzzer is one test, with no
// set-up step counted beside it.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString sourceDir = QStringLiteral(WENDLOW_SOURCE_DIR);
const QString cmake = QStringLiteral(WENDLOW_CMAKE_COMMAND);
const QString fixture = QStringLiteral(WENDLOW_TEST_DATA "/test-counts");
constexpr int longWait = 600000;

struct Run
{
    int exitCode = -1;
    QString output;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(longWait) || process.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromUtf8(process.readAll())};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QString ctest()
{
    return QFileInfo(cmake).dir().filePath(QStringLiteral("ctest"));
}

Run configure(const QString &build, const QStringList &options = {})
{
    return run(cmake, QStringList{QStringLiteral("-S"), fixture, QStringLiteral("-B"), build, QStringLiteral("-G"),
                                  QStringLiteral("Ninja"),
                                  QStringLiteral("-DWENDLOW_CMAKE_HELPERS=") + sourceDir + QStringLiteral("/cmake/Wendlow.cmake")}
                   + options);
}

} // namespace

class TestTestCounts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_build;
    Run m_tests;
    Run m_summary;

private Q_SLOTS:
    // The suites built and run once, as scripts/test runs the project's.
    void initTestCase()
    {
        m_build = m_folder.filePath(QStringLiteral("tests"));
        const Run configured = configure(m_build);
        QVERIFY2(configured.exitCode == 0, qPrintable(configured.output));
        const Run built = run(cmake, {QStringLiteral("--build"), m_build, QStringLiteral("-j2")});
        QVERIFY2(built.exitCode == 0, qPrintable(built.output));
        const QString results = m_folder.filePath(QStringLiteral("tests.xml"));
        m_tests = run(ctest(), {QStringLiteral("--test-dir"), m_build, QStringLiteral("--output-junit"), results,
                                QStringLiteral("--test-output-size-passed"), QStringLiteral("100000000")});
        QVERIFY2(m_tests.exitCode != 0, qPrintable(m_tests.output));
        m_summary = run(sourceDir + QStringLiteral("/scripts/test-summary"), {results});
        QVERIFY2(m_summary.exitCode == 0, qPrintable(m_summary.output));
    }

    void eachSuiteIsReportedAsItRan_data()
    {
        QTest::addColumn<QString>("suite");
        QTest::addColumn<QString>("status");
        QTest::newRow("passed, with a row skipped") << u"Counts.tst_Passes"_qs << u"Passed"_qs;
        QTest::newRow("skipped in initTestCase") << u"Counts.tst_SkipsAtStart"_qs << u"***Skipped"_qs;
        QTest::newRow("every function skipped") << u"Counts.tst_SkipsEveryFunction"_qs << u"***Skipped"_qs;
        QTest::newRow("failed beside a skip") << u"Counts.tst_Fails"_qs << u"***Failed"_qs;
        QTest::newRow("failed, a child's skip-only totals in its message")
            << u"Counts.tst_FailsShowingAChild"_qs << u"***Failed"_qs;
        QTest::newRow("passed, showing a child's skip-only totals") << u"Counts.tst_PassesShowingAChild"_qs << u"Passed"_qs;
        QTest::newRow("every function skipped, then exit 23 as a leak checker's")
            << u"Counts.tst_SkipsThenExits23"_qs << u"***Failed"_qs;
        QTest::newRow("passed, then exit 77 of its own") << u"Counts.tst_PassesThenExits77"_qs << u"***Failed"_qs;
    }

    void eachSuiteIsReportedAsItRan()
    {
        QFETCH(QString, suite);
        QFETCH(QString, status);
        // CTest's line of a test: "1/4 Test #1: Counts.tst_Fails ......***Failed    0.12 sec".
        const QRegularExpression line(QStringLiteral("Test +#\\d+: %1 \\.+ *(\\S+)").arg(QRegularExpression::escape(suite)));
        const QRegularExpressionMatch match = line.match(m_tests.output);
        QVERIFY2(match.hasMatch(), qPrintable(m_tests.output));
        QCOMPARE(match.captured(1), status);
    }

    void theClosingLinesCountAndNameTheSkips()
    {
        const QStringList expected{
            u"Skipped tests:"_qs,
            u"  Counts.tst_SkipsAtStart: needs a machine this is not"_qs,
            u"  Counts.tst_SkipsEveryFunction: the first needs a sound card; the second needs a printer"_qs,
            u"Skipped inside tests that passed:"_qs,
            u"  Counts.tst_Passes: the second row needs what this machine lacks"_qs,
            u"    rows(second)"_qs,
            u"Tests: 2 passed, 4 failed, 2 skipped (Counts.tst_SkipsAtStart, Counts.tst_SkipsEveryFunction); "
            "1 function or row skipped inside tests that passed"_qs,
        };
        QCOMPARE(m_summary.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // A results file that CTest never wrote, one cut off at nothing, and one of a run that
    // matched no test.
    void aRunWithoutResultsFailsTheSummary_data()
    {
        QTest::addColumn<QString>("results");
        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("empty") << u"empty"_qs;
        QTest::newRow("no test in it") << u"no test"_qs;
    }

    void aRunWithoutResultsFailsTheSummary()
    {
        QFETCH(QString, results);
        const QString file = m_folder.filePath(results + QStringLiteral(".xml"));
        if (results == u"empty") {
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (results == u"no test") {
            const Run none = run(ctest(), {QStringLiteral("--test-dir"), m_build, QStringLiteral("-R"),
                                           QStringLiteral("^nothing$"), QStringLiteral("--output-junit"), file});
            QVERIFY2(QFileInfo::exists(file), qPrintable(none.output));
        }
        const Run summary = run(sourceDir + QStringLiteral("/scripts/test-summary"), {file});
        QVERIFY2(summary.exitCode == 1, qPrintable(summary.output));
        QVERIFY2(summary.output.startsWith(QStringLiteral("test-summary: no results in ") + file + QLatin1Char(':')),
                 qPrintable(summary.output));
        QVERIFY2(!summary.output.contains(QLatin1String("Tests:")), qPrintable(summary.output));
    }

    // Configured only: the listing of the fuzz build is its tests.
    void aFuzzerIsOneTest()
    {
        const QString build = m_folder.filePath(QStringLiteral("fuzz"));
        const Run configured = configure(build, {QStringLiteral("-DWENDLOW_FUZZ=ON")});
        QVERIFY2(configured.exitCode == 0, qPrintable(configured.output));
        const Run listing = run(ctest(), {QStringLiteral("--test-dir"), build, QStringLiteral("--show-only=json-v1")});
        QVERIFY2(listing.exitCode == 0, qPrintable(listing.output));
        QStringList names;
        for (const QJsonValue test : QJsonDocument::fromJson(listing.output.toUtf8()).object().value(u"tests"_qs).toArray())
            names << test.toObject().value(u"name"_qs).toString();
        QCOMPARE(names, QStringList{u"Fuzz.fuzz_Nothing"_qs});
    }
};

WENDLOW_TEST_MAIN(TestTestCounts)
#include "tst_TestCounts.moc"
