// The real wendlow program turning its command line into files: relative names given from the
// root folder, at launch and through a second copy; a relative name from a folder that is gone;
// a second copy that gives up on a first copy that does not answer (stopped); and the notice of a
// hand-over beyond the bound.
#include "PrivateBus.h"
#include "Shell/LaunchArguments.h"
#include "Shell/SingleInstance.h"
#include "TestEnvironment.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr int longWait = 30000;

// A program that has chosen its first window.
std::unique_ptr<WendlowProgram> launched(const QStringList &arguments = {}, const QString &workingFolder = {})
{
    auto program = std::make_unique<WendlowProgram>();
    program->markSetUp();
    if (!program->start(arguments, workingFolder) || !program->waitForLog(QStringLiteral("First window: "), longWait))
        qWarning("wendlow did not finish launching:\n%s", qPrintable(program->log().join(QLatin1Char('\n'))));
    return program;
}

// An empty file; its path with every link resolved.
QString makeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.close();
    return QFileInfo(path).canonicalFilePath();
}

// The notice shown last, as the program keeps it.
QString lastNotice(WendlowProgram &program)
{
    QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    return settings.value(QStringLiteral("WendlowLastNotice")).toString();
}

} // namespace

class TestHandOverProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
    }

    void relativeNamesFromTheRoot_data()
    {
        QTest::addColumn<bool>("atLaunch"); // else forwarded by a second copy
        QTest::newRow("at launch") << true;
        QTest::newRow("from a second copy") << false;
    }

    void relativeNamesFromTheRoot()
    {
        QFETCH(bool, atLaunch);
        QTemporaryDir folder;
        const QString file = makeFile(folder.filePath(QStringLiteral("talk.wav")));
        QVERIFY(!file.isEmpty());
        const QString relative = file.mid(1); // "tmp/…/talk.wav"
        auto program = launched(atLaunch ? QStringList{relative} : QStringList(), QStringLiteral("/"));
        if (!atLaunch)
            QCOMPARE(runSecondCopy(*program, {relative}, QStringLiteral("/")), std::optional<int>(0));
        QVERIFY2(program->waitForLog(QStringLiteral("Queued ") + file), qPrintable(program->log().join('\n')));
    }

    // A relative name from a folder that is gone names no file: it is said, and nothing is queued
    // in its place (the root's file of that name, say).
    void aFolderThatIsGoneLeavesRelativeNamesOut()
    {
        auto first = launched();
        QTemporaryDir base;
        const QString gone = base.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        QProcess second;
        second.setProcessEnvironment(first->environment());
        second.setWorkingDirectory(base.path());
        const QString script = QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\" talk.wav");
        second.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"), gone, WendlowProgram::binary()});
        QVERIFY(second.waitForFinished(longWait));
        const QString errors = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(errors.contains(LaunchArguments::nowhereText("talk.wav")), qPrintable(errors));

        // Hand-overs are queued in the order they come: once a later one is, the first was not.
        const QString later = makeFile(base.filePath(QStringLiteral("later.wav")));
        QCOMPARE(runSecondCopy(*first, {later}, base.path()), std::optional<int>(0));
        QVERIFY(first->waitForLog(QStringLiteral("Queued ") + later));
        QVERIFY2(!first->hasLog(QStringLiteral("talk.wav")), qPrintable(first->log().join('\n')));
    }

    // A first copy that does not answer (stopped) still gets the files once it goes on: the
    // second copy says so instead of a bare failure, and exits with 1.
    void aSecondCopyGivesUpOnAStoppedFirst()
    {
        auto first = launched();
        QTemporaryDir folder;
        const QString file = makeFile(folder.filePath(QStringLiteral("talk.wav")));
        QCOMPARE(::kill(pid_t(first->pid()), SIGSTOP), 0);
        auto resumed = qScopeGuard([&] { ::kill(pid_t(first->pid()), SIGCONT); });
        QString errors;
        QCOMPARE(runSecondCopy(*first, {file}, folder.path(), &errors), std::optional<int>(1));
        QVERIFY2(errors.contains(SingleInstance::notForwardedText({false, true, {}}, true)), qPrintable(errors));
        QVERIFY(errors.contains(QStringLiteral("may still open the files")));

        resumed.dismiss();
        QCOMPARE(::kill(pid_t(first->pid()), SIGCONT), 0);
        QVERIFY2(first->waitForLog(QStringLiteral("Queued ") + file), qPrintable(first->log().join('\n')));
    }

    // Beyond the bound, the notice counts the files taken: one of the first addresses is no file.
    void theNoticeCountsTheFilesTaken()
    {
        auto program = launched();
        QStringList uris{QStringLiteral("https://example.com/talk.wav")};
        for (int i = 1; i <= SingleInstance::handOverLimit; ++i)
            uris << QUrl::fromLocalFile(program->home() + QStringLiteral("/talk %1.wav").arg(i))
                        .toString(QUrl::FullyEncoded);
        QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("com.pardu.wendlow"),
                                                           QStringLiteral("/com/pardu/wendlow"),
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Open"));
        open << uris << QVariantMap();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(open, QDBus::Block);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
        QVERIFY(program->waitForLog(QStringLiteral("Left out 1 opened file(s)"), longWait));
        const QString notice = SingleInstance::leftOutMessage(SingleInstance::handOverLimit - 1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(*program), notice, longWait);
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestHandOverProgram, QApplication)
#include "tst_HandOverProgram.moc"
