// What the real programs write to their standard error while they take a user's files: counts
// and kinds at the default level, the files' names and paths only in debug messages.
#include "DesktopTest.h"
#include "NoiseWav.h"
#include "ShareRun.h"
#include "TestEnvironment.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int longWait = 60000;
const QString finishedLine = QStringLiteral("File queue: an item finished (done, ");

} // namespace

class TestProgramLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
    }

    void namesOnlyInDebugMessages_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("named");
        QTest::newRow("a plain run") << QString() << false;
        QTest::newRow("debug messages asked for") << QStringLiteral("com.pardu.wendlow.*.debug=true") << true;
    }

    // One file handed over on the command line, one through the share program.
    void namesOnlyInDebugMessages()
    {
        QFETCH(QString, rules);
        QFETCH(bool, named);
        QTemporaryDir folder;
        const QString interviews = folder.filePath(QStringLiteral("Patient interviews"));
        QVERIFY(QDir().mkpath(interviews));
        const QString first = interviews + QStringLiteral("/Jane Doe - diagnosis.wav");
        const QString second = interviews + QStringLiteral("/John Roe - follow-up.wav");
        QVERIFY(writeNoiseWav(QFile::encodeName(first)));
        QVERIFY(writeNoiseWav(QFile::encodeName(second)));

        WendlowProgram program;
        program.markSetUp();
        program.installTinySpeechModel();
        if (rules.isEmpty())
            program.environment().remove(QStringLiteral("QT_LOGGING_RULES"));
        else
            program.environment().insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        QVERIFY(program.start({first}, folder.path()));
        QVERIFY2(program.waitForLog(finishedLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));

        QProcessEnvironment environment = program.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ShareRun share(environment, folder.path());
        QVERIFY(share.start({second}));
        QVERIFY2(share.waitForOutcome(longWait), qPrintable(share.log()));
        QCOMPARE(share.exitCode(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(program.log().filter(finishedLine).size() == 2,
                                  qPrintable(program.log().join(QLatin1Char('\n'))), longWait);
        QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));

        const QString output = program.log().join(QLatin1Char('\n')) + QLatin1Char('\n') + share.log();
        // The pinned speech model's manifest too lies in the (test's) home folder.
        for (const QString &part : {QStringLiteral("Patient interviews"), QStringLiteral("Jane Doe"), QStringLiteral("John Roe"),
                                    folder.path(), program.home() + QStringLiteral("/manifests")})
            QVERIFY2(output.contains(part) == named, qPrintable(output));
        // The default level still tells what happened, in counts.
        QVERIFY2(program.hasLog(QStringLiteral("Queued 1 opened files")), qPrintable(output));
        QVERIFY2(share.log().contains(QStringLiteral("Handed 1 file(s) to the running Wendlow")), qPrintable(output));
    }
};

WENDLOW_TEST_MAIN_WITH(TestProgramLog, QApplication)
#include "tst_ProgramLog.moc"
