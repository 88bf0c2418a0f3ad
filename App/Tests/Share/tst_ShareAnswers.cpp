// What the real share program says of files it cannot take (named, and as they are), of a
// relative name given from the root folder or from a folder that is gone, and of a running
// Wendlow that does not answer (stopped): it waits, says so and where the copies are, and
// the stopped Wendlow opens them once it goes on.
#include "FakeApplication.h"
#include "IntakeKit/AudioIntake.h"
#include "PrivateBus.h"
#include "ShareExtension/ShareViewController.h"
#include "ShareRun.h"
#include "TestEnvironment.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// What a folder holds; of a per-drop folder, the files without the drop's marker.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(AudioIntake::dropMarkerName);
    return names;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString receivedFolderOf(const WendlowProgram &home)
{
    return home.dataHome() + QStringLiteral("/com.pardu.wendlow/Received Files");
}

QProcessEnvironment offscreen(QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// A file this process may not read, also when it runs as root: permission bits do not bind the
// superuser, but a write-only kernel setting refuses every reader.
bool makeUnreadable(const QString &path)
{
    if (::geteuid() == 0)
        return QFile::link(QStringLiteral("/proc/sys/vm/drop_caches"), path);
    return write(path, "recording") && QFile::setPermissions(path, {});
}

} // namespace

class tst_ShareAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesWhatItCannotTake_data();
    void namesWhatItCannotTake();
    void relativeNamesFromTheRoot();
    void aStoppedWendlowDoesNotAnswer_data();
    void aStoppedWendlowDoesNotAnswer();
};

void tst_ShareAnswers::namesWhatItCannotTake_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("a name that is not there") << "missing" << AudioIntake::notFoundMessage("nothere.wav");
    QTest::newRow("a file it may not read") << "unreadable" << AudioIntake::cannotReadMessage("locked.wav");
    QTest::newRow("a folder") << "folder" << AudioIntake::folderMessage("Music");
    // Not looked for at the root either, where a folder of that name is.
    QTest::newRow("a relative name from a folder that is gone") << "gone" << AudioIntake::notFoundMessage("tmp");
}

void tst_ShareAnswers::namesWhatItCannotTake()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    FakeApplication wendlow(QDBusConnection::sessionBus());
    QVERIFY(wendlow.isOwner());
    WendlowProgram home; // its home only: the test answers for Wendlow
    QVERIFY(QDir().mkpath(receivedFolderOf(home)));
    QTemporaryDir scratch;
    const QDir here(scratch.path());
    QString argument = QStringLiteral("nothere.wav");
    if (kind == "unreadable") {
        argument = QStringLiteral("locked.wav");
        QVERIFY(makeUnreadable(here.filePath(argument)));
    } else if (kind == "folder") {
        argument = QStringLiteral("Music");
        QVERIFY(here.mkpath(QStringLiteral("Music/inside")));
    }

    std::unique_ptr<ShareRun> run;
    if (kind == "gone") {
        // Started in a folder that is removed before it looks at its arguments.
        QVERIFY(here.mkdir(QStringLiteral("gone")));
        run = std::make_unique<ShareRun>(offscreen(home.environment()), scratch.path(), QStringLiteral("/bin/sh"));
        QVERIFY(run->start({QStringLiteral("-c"), QStringLiteral("cd \"$1\" && rmdir \"$1\" && exec \"$2\" tmp"),
                            QStringLiteral("sh"), here.filePath(QStringLiteral("gone")),
                            QStringLiteral(WENDLOW_SHARE_PROGRAM)}));
    } else {
        run = std::make_unique<ShareRun>(offscreen(home.environment()), scratch.path());
        QVERIFY(run->start({argument}));
    }
    QVERIFY2(run->waitForOutcome(), qPrintable(run->log()));
    QCOMPARE(run->failure(), message);
    QCOMPARE(entries(receivedFolderOf(home)), QStringList());
    QCOMPARE(wendlow.opened, QList<QStringList>());
}

// "cd / && wendlow-share tmp/…/talk.wav" shares that very file.
void tst_ShareAnswers::relativeNamesFromTheRoot()
{
    FakeApplication wendlow(QDBusConnection::sessionBus());
    QVERIFY(wendlow.isOwner());
    WendlowProgram home;
    const QString received = receivedFolderOf(home);
    QVERIFY(QDir().mkpath(received));
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("talk.wav"));
    QVERIFY(write(file, "recording"));
    const QString relative = QFileInfo(file).canonicalFilePath().mid(1);

    ShareRun run(offscreen(home.environment()), QStringLiteral("/"));
    QVERIFY(run.start({relative}));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));
    QCOMPARE(run.failure(), QString());
    QCOMPARE(run.exitCode(), 0);
    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    const QString copy = received + QLatin1Char('/') + shares.first() + QStringLiteral("/talk.wav");
    QVERIFY(QFile::exists(copy));
    QCOMPARE(wendlow.opened, QList<QStringList>{{QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded)}});
}

// Wendlow stopped (SIGSTOP) holds its name but answers nothing: the share waits for the bus's
// wait, then says that Wendlow didn't answer and where the copies are, and does not end as a
// success. Once Wendlow goes on, it opens them. The log names the folder of the copies, which
// lies in the home folder, only in debug messages.
void tst_ShareAnswers::aStoppedWendlowDoesNotAnswer_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("debug messages asked for") << true;
    QTest::newRow("a plain run") << false;
}

void tst_ShareAnswers::aStoppedWendlowDoesNotAnswer()
{
    QFETCH(bool, debug);
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");
    WendlowProgram wendlow;
    wendlow.markSetUp();
    if (!debug)
        wendlow.environment().remove(QStringLiteral("QT_LOGGING_RULES"));
    const QString received = receivedFolderOf(wendlow);
    QTemporaryDir scratch;
    QVERIFY(write(scratch.filePath(QStringLiteral("talk.wav")), "recording"));
    QVERIFY(wendlow.start());
    QDBusConnectionInterface *daemon = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY2_WITH_TIMEOUT(daemon->isServiceRegistered(QStringLiteral("com.pardu.wendlow")).value()
                                  && QFileInfo(received).isDir(),
                              qPrintable(wendlow.log().join('\n')), 30000);
    QVERIFY(wendlow.waitForLog(QStringLiteral("First window: "), 30000));

    QCOMPARE(::kill(pid_t(wendlow.pid()), SIGSTOP), 0);
    auto resumed = qScopeGuard([&] { ::kill(pid_t(wendlow.pid()), SIGCONT); });
    ShareRun run(offscreen(wendlow.environment()), scratch.path());
    QVERIFY(run.start({QStringLiteral("talk.wav")}));
    // The message shown is logged in debug messages only; the default level says that it failed.
    const QString failed = QStringLiteral("com.pardu.wendlow.share: Share failed\n");
    QVERIFY2(debug ? run.waitForOutcome(120000)
                   : QTest::qWaitFor([&] { return run.waitForOutcome(50) || run.log().contains(failed); }, 120000),
             qPrintable(run.log()));
    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    const QString folder = received + QLatin1Char('/') + shares.first();
    QCOMPARE(entries(folder), QStringList{QStringLiteral("talk.wav")});
    QCOMPARE(run.failure(), debug ? ShareViewController::didNotAnswerMessage() : QString());
    QVERIFY2(run.log().contains(QStringLiteral("The copies wait in the Received Files folder")), qPrintable(run.log()));
    QVERIFY2(run.log().contains(QStringLiteral("The copies wait in ") + folder) == debug, qPrintable(run.log()));
    QVERIFY2(run.log().contains(wendlow.home()) == debug, qPrintable(run.log()));
    QCOMPARE(run.exitCode(), std::nullopt); // the message stays until it is closed

    resumed.dismiss();
    QCOMPARE(::kill(pid_t(wendlow.pid()), SIGCONT), 0);
    QVERIFY2(wendlow.waitForLog(debug ? QStringLiteral("Queued ") + folder + QStringLiteral("/talk.wav")
                                      : QStringLiteral("Queued 1 opened files")),
             qPrintable(wendlow.log().join('\n')));
    QCOMPARE(wendlow.stop(SIGTERM), 0);
}

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(tst_ShareAnswers, QApplication)
#include "tst_ShareAnswers.moc"
