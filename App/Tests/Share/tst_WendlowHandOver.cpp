// How the share program reaches Wendlow: installed with its desktop entry, it starts the wendlow
// program beside it or on PATH when none runs and hands the files to it once it answers on the
// bus, says so when the one it started stops at its start or never answers, and a real running
// wendlow (on the tiny speech model) queues and transcribes what it is handed, both finding the
// same received-files folder.
#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "FakeApplication.h"
#include "IntakeKit/AudioIntake.h"
#include "NoiseWav.h"
#include "PrivateBus.h"
#include "ShareExtension/ShareViewController.h"
#include "ShareExtension/WendlowHandOver.h"
#include "ShareRun.h"
#include "Shell/SingleInstance.h"
#include "TestEnvironment.h"
#include "Utils/HomeFolders.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a folder holds; of a per-drop folder, the files without the drop's marker.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(AudioIntake::dropMarkerName);
    return names;
}

QString receivedFolderIn(const QString &dataHome)
{
    return dataHome + QStringLiteral("/com.pardu.wendlow/Received Files");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void writeScript(const QString &program, const QByteArray &body)
{
    QVERIFY(write(program, "#!/bin/sh\n" + body));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A stand-in wendlow program that writes the arguments it was started with, one a line, and then
// runs the real wendlow with them, its output going to a log of its own.
void writeRecorder(const QString &program, const QString &record, const QString &log)
{
    writeScript(program, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\nexec '"
                             + QFile::encodeName(WendlowProgram::binary()) + "' \"$@\" > '" + log.toUtf8() + "' 2>&1\n");
}

// The wendlow that owns Wendlow's name on the test's bus is ended; true once the name is free.
bool endTheOwner()
{
    QDBusConnectionInterface *daemon = QDBusConnection::sessionBus().interface();
    const auto owner = daemon->servicePid(WendlowHandOver::serviceName);
    if (owner.isValid())
        ::kill(pid_t(owner.value()), SIGTERM);
    return QTest::qWaitFor([&] { return !daemon->isServiceRegistered(WendlowHandOver::serviceName).value(); }, 30000);
}

// The value of each key of a desktop entry's main group.
QHash<QString, QString> desktopEntry(const QString &path)
{
    QHash<QString, QString> values;
    const QList<QByteArray> lines = read(path).split('\n');
    bool main = false;
    for (const QByteArray &line : lines) {
        if (line.startsWith('['))
            main = line == "[Desktop Entry]";
        const qsizetype equals = line.indexOf('=');
        if (main && equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

// A running Wendlow on the bus that takes every Open and answers it late (never), or refuses it
// with the error of that name.
class SlowApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // Leaves the bus with the call unanswered, as a Wendlow whose exit ends it does.
    static constexpr auto endsUnanswered = "ends";
    QString refusal;
    int calls = 0;

public Q_SLOTS:
    void Open(const QStringList &, const QVariantMap &)
    {
        ++calls;
        if (!refusal.isEmpty() && refusal != endsUnanswered)
            sendErrorReply(refusal, QStringLiteral("not now"));
        else
            setDelayedReply(true);
    }
};

} // namespace

class tst_WendlowHandOver : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

    // The installed share program, copied into the folder's "bin"; empty when it could not be.
    QString shareIn(const QDir &root) const
    {
        const QString share = root.filePath("bin/wendlow-share");
        return root.mkpath("bin") && QFile::copy(m_prefix.filePath("bin/wendlow-share"), share) ? share : QString();
    }

private Q_SLOTS:
    void initTestCase();
    void installedEntry();
    void startsWendlowWhenNoneRuns_data();
    void startsWendlowWhenNoneRuns();
    void aWendlowThatStopsAtItsStart_data();
    void aWendlowThatStopsAtItsStart();
    void theStartedWendlowMustTakeItsName_data();
    void theStartedWendlowMustTakeItsName();
    void aWendlowThatAnswersLateHasNotTakenTheFiles_data();
    void aWendlowThatAnswersLateHasNotTakenTheFiles();
    void realWendlowQueuesAndTranscribes_data();
    void realWendlowQueuesAndTranscribes();
    void aWendlowThatQuitsAtOnceKeepsWhatItTook_data();
    void aWendlowThatQuitsAtOnceKeepsWhatItTook();
};

void tst_WendlowHandOver::initTestCase()
{
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(WENDLOW_CMAKE), {"--install", WENDLOW_BINARY_DIR, "--component", "share",
                                                  "--prefix", m_prefix.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
}

void tst_WendlowHandOver::installedEntry()
{
    QVERIFY(QFileInfo(m_prefix.filePath("bin/wendlow-share")).isExecutable());
    const QString entry = m_prefix.filePath("share/applications/com.pardu.wendlow.share.desktop");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray said = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());

    const QHash<QString, QString> values = desktopEntry(entry);
    // The installed program by its absolute path: the desktop finds it whether or not the
    // prefix's binary folder is on PATH.
    QCOMPARE(values.value("Exec"), m_prefix.filePath("bin/wendlow-share") + QStringLiteral(" %F"));
    QCOMPARE(values.value("NoDisplay"), QStringLiteral("true"));
    // Every kind of file the queue reads is offered, under its name or one of its aliases.
    const QStringList offered = values.value("MimeType").split(';', Qt::SkipEmptyParts);
    QMimeDatabase mime;
    for (const char *extension : {"m4a", "mp3", "wav", "aac", "flac", "aif", "aiff", "caf", "mp4", "mov", "m4v"}) {
        const QMimeType type = mime.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
        if (type.isDefault())
            continue;
        QStringList names = type.aliases();
        names << type.name();
        QVERIFY2(std::any_of(names.begin(), names.end(), [&](const QString &name) { return offered.contains(name); }),
                 extension);
    }
    QVERIFY(offered.contains("audio/x-caf"));
}

void tst_WendlowHandOver::startsWendlowWhenNoneRuns_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<QString>("started"); // which stand-in ran; empty when none was found
    QTest::newRow("beside the share program first") << true << true << "beside";
    QTest::newRow("else on PATH") << false << true << "path";
    QTest::newRow("nowhere") << false << false << "";
}

// The Wendlow it starts gets the files once it answers on the bus, as a running one does.
void tst_WendlowHandOver::startsWendlowWhenNoneRuns()
{
    QFETCH(bool, beside);
    QFETCH(bool, onPath);
    QFETCH(QString, started);
    if (!started.isEmpty() && !qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");

    WendlowProgram home; // its home only; nobody owns Wendlow's name on the test's bus
    home.markSetUp();
    const QString received = receivedFolderIn(home.dataHome());
    QVERIFY(QDir().mkpath(received));
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    QVERIFY(root.mkpath("bin") && root.mkpath("path"));
    const QString share = root.filePath("bin/wendlow-share");
    QVERIFY(QFile::copy(m_prefix.filePath("bin/wendlow-share"), share));
    if (beside)
        writeRecorder(root.filePath("bin/wendlow"), root.filePath("beside.args"), root.filePath("wendlow.log"));
    if (onPath)
        writeRecorder(root.filePath("path/wendlow"), root.filePath("path.args"), root.filePath("wendlow.log"));
    QVERIFY(write(root.filePath("-x.wav"), "first"));
    QVERIFY(write(root.filePath("talk.wav"), "second"));

    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PATH"), root.filePath("path"));
    ShareRun run(environment, root.path(), share);
    auto ended = qScopeGuard([] { endTheOwner(); });
    QVERIFY(run.start({"-x.wav", "talk.wav"}));
    QVERIFY2(run.waitForOutcome(60000), qPrintable(run.log()));

    // The copies stay in one new folder whatever happened.
    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    const QDir copies(QDir(received).filePath(shares.first()));
    QCOMPARE(entries(copies.path()), (QStringList{"-x.wav", "talk.wav"}));
    QCOMPARE(read(copies.filePath("-x.wav")), QByteArray("first"));

    if (started.isEmpty()) {
        QCOMPARE(run.failure(), ShareViewController::didNotOpenMessage());
        return;
    }
    const QString wendlowLog = root.filePath("wendlow.log");
    QVERIFY2(run.failure().isEmpty(), qPrintable(run.log() + read(wendlowLog)));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(run.log().contains(QStringLiteral("Handed 2 file(s) to the running Wendlow")), qPrintable(run.log()));
    // Started as it is from the desktop, and handed the copies in one Open, in their order.
    QCOMPARE(read(root.filePath(started + ".args")), QByteArray());
    QVERIFY(!QFile::exists(root.filePath(started == "beside" ? "path.args" : "beside.args")));
    const QString opened = QStringLiteral("Queued ") + copies.filePath("-x.wav");
    QTRY_VERIFY2_WITH_TIMEOUT(read(wendlowLog).contains(opened.toUtf8()), read(wendlowLog).constData(), 30000);
    const QByteArray log = read(wendlowLog);
    QVERIFY(log.indexOf(opened.toUtf8()) < log.indexOf(("Queued " + copies.filePath("talk.wav")).toUtf8()));
}

void tst_WendlowHandOver::aWendlowThatStopsAtItsStart_data()
{
    QTest::addColumn<QString>("home"); // empty: unset
    QTest::newRow("HOME unset") << QString();
    QTest::newRow("HOME is the root folder") << QStringLiteral("/");
}

// The real wendlow, started without a home folder to keep its history in, says so and ends: the
// share program does not count that as taking the files, says so, and the copies wait.
void tst_WendlowHandOver::aWendlowThatStopsAtItsStart()
{
    QFETCH(QString, home);
    WendlowProgram wendlow; // its folders only; nothing runs
    const QString received = receivedFolderIn(wendlow.dataHome());
    QVERIFY(QDir().mkpath(received));
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    const QString share = shareIn(root);
    QVERIFY(!share.isEmpty());
    QVERIFY(QFile::link(WendlowProgram::binary(), root.filePath("bin/wendlow")));
    QVERIFY(write(root.filePath("talk.wav"), "recording"));

    // The data folder is known; the settings' folder would fall back to the home folder.
    QProcessEnvironment environment = wendlow.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(variable));
    if (home.isEmpty())
        environment.remove(QStringLiteral("HOME"));
    else
        environment.insert(QStringLiteral("HOME"), home);
    const QString noHome = HomeFolders::noHomeText(environment, QStringLiteral("wendlow"));
    QVERIFY(!noHome.isEmpty());

    ShareRun run(environment, root.path(), share);
    QVERIFY(run.start({"talk.wav"}));
    QVERIFY2(run.waitForOutcome(60000), qPrintable(run.log()));
    QCOMPARE(run.failure(), ShareViewController::didNotStartMessage());
    QCOMPARE(run.exitCode(), std::nullopt); // the message stays until it is closed
    QVERIFY2(run.log().contains(noHome.trimmed()), qPrintable(run.log()));
    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    const QString folder = QDir(received).filePath(shares.first());
    QCOMPARE(entries(folder), QStringList{"talk.wav"});
    QVERIFY2(run.log().contains(QStringLiteral("The copies wait in ") + folder), qPrintable(run.log()));
    QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(WendlowHandOver::serviceName).value());
}

void tst_WendlowHandOver::theStartedWendlowMustTakeItsName_data()
{
    QTest::addColumn<QString>("program");  // what the stand-in does: "end", or "wait" until ended
    QTest::addColumn<int>("startTimeout"); // ms
    QTest::addColumn<bool>("nameTaken");   // another program takes Wendlow's name once it runs
    QTest::addColumn<WendlowHandOver::Answer>("answer");
    // Far longer than the test waits: only its end can tell.
    QTest::newRow("it ends at once") << "end" << 3600000 << false << WendlowHandOver::Answer::notStarted;
    QTest::newRow("it never takes the name") << "wait" << 300 << false << WendlowHandOver::Answer::notStarted;
    QTest::newRow("the name is taken while it runs")
        << "wait" << 3600000 << true << WendlowHandOver::Answer::opened;
}

// Started from this process (a stand-in on PATH): whoever takes Wendlow's name gets the files.
void tst_WendlowHandOver::theStartedWendlowMustTakeItsName()
{
    QFETCH(QString, program);
    QFETCH(int, startTimeout);
    QFETCH(bool, nameTaken);
    QFETCH(WendlowHandOver::Answer, answer);
    QTemporaryDir bin;
    const QString pidFile = bin.filePath("pid");
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    if (program == "end")
        writeScript(bin.filePath("wendlow"), "exit 1\n");
    else
        writeScript(bin.filePath("wendlow"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec '" + sleep.toUtf8()
                                                 + "' 600 < /dev/null > /dev/null 2>&1\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    // The stand-in that waits is ended, once it has said who it is.
    auto restored = qScopeGuard([&] {
        qputenv("PATH", path);
        if (program != "wait" || !QTest::qWaitFor([&] { return read(pidFile).endsWith('\n'); }, 30000))
            return;
        if (const qint64 running = read(pidFile).trimmed().toLongLong(); running > 1)
            ::kill(pid_t(running), SIGTERM);
    });

    WendlowHandOver handOver(QDBusConnection::sessionBus());
    handOver.setStartTimeout(startTimeout);
    QSignalSpy done(&handOver, &WendlowHandOver::done);
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/received/talk.wav"));
    handOver.open({file});
    std::optional<FakeApplication> other;
    QDBusConnection otherBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    auto disconnected = qScopeGuard([&] {
        other.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    });
    if (nameTaken) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 30000);
        other.emplace(otherBus);
        QVERIFY(other->isOwner());
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    QCOMPARE(done.first().first().value<WendlowHandOver::Answer>(), answer);
    if (nameTaken)
        QCOMPARE(other->opened, QList<QStringList>{{file.toString(QUrl::FullyEncoded)}});
}

void tst_WendlowHandOver::aWendlowThatAnswersLateHasNotTakenTheFiles_data()
{
    QTest::addColumn<QString>("refusal"); // the error Open is answered with; empty: none
    QTest::addColumn<WendlowHandOver::Answer>("answer");
    QTest::newRow("no answer within the wait: it may still take them") << QString() << WendlowHandOver::Answer::noAnswer;
    QTest::newRow("an error answer: it did not take them")
        << QStringLiteral("org.freedesktop.DBus.Error.Failed") << WendlowHandOver::Answer::notOpened;
    // The error the quitting program itself answers with.
    QTest::newRow("a quitting Wendlow's answer: it did not take them")
        << SingleInstance::quittingError << WendlowHandOver::Answer::quitting;
    // The name still owned by a Wendlow whose exit is held up after it took its interface away.
    QTest::newRow("a Wendlow ending without its interface: it is quitting")
        << QStringLiteral("unexported") << WendlowHandOver::Answer::quitting;
    // The bus answers for it that it left without replying.
    QTest::newRow("a Wendlow that ends before it answers: it is quitting")
        << QString::fromLatin1(SlowApplication::endsUnanswered) << WendlowHandOver::Answer::quitting;
}

// A running copy busy past the wait has the call: it may still take the files, but it has not
// taken them yet, which is neither a success nor a copy that didn't open.
void tst_WendlowHandOver::aWendlowThatAnswersLateHasNotTakenTheFiles()
{
    QFETCH(QString, refusal);
    QFETCH(WendlowHandOver::Answer, answer);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-wendlow"));
    SlowApplication application;
    const bool exported = refusal != QLatin1String("unexported");
    application.refusal = exported ? refusal : QString();
    if (exported)
        QVERIFY(other.registerObject(WendlowHandOver::objectPath, &application, QDBusConnection::ExportAllSlots));
    QVERIFY(other.registerService(WendlowHandOver::serviceName));

    WendlowHandOver handOver(QDBusConnection::sessionBus());
    // A copy that ends is not waited out: the bus answers for it as soon as it has left.
    const bool ends = refusal == QLatin1String(SlowApplication::endsUnanswered);
    handOver.setReplyTimeout(ends ? 60000 : 300);
    QSignalSpy done(&handOver, &WendlowHandOver::done);
    handOver.open({QUrl::fromLocalFile(QStringLiteral("/tmp/received/talk.wav"))});
    if (ends) {
        QTRY_COMPARE_WITH_TIMEOUT(application.calls, 1, 30000);
        other = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(QStringLiteral("slow-wendlow"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    QCOMPARE(done.first().first().value<WendlowHandOver::Answer>(), answer);
    QCOMPARE(application.calls, exported ? 1 : 0);

    if (ends)
        return;
    other.unregisterService(WendlowHandOver::serviceName);
    other.unregisterObject(WendlowHandOver::objectPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("slow-wendlow"));
}

void tst_WendlowHandOver::realWendlowQueuesAndTranscribes_data()
{
    QTest::addColumn<bool>("onlyHome");
    QTest::newRow("XDG folders of their own") << false;
    QTest::newRow("only a HOME") << true;
}

void tst_WendlowHandOver::realWendlowQueuesAndTranscribes()
{
    QFETCH(bool, onlyHome);
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");

    WendlowProgram wendlow;
    wendlow.markSetUp();
    wendlow.installTinySpeechModel();
    QProcessEnvironment &environment = wendlow.environment();
    QString dataHome = wendlow.dataHome();
    QTemporaryDir elsewhere;
    if (onlyHome) {
        for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(variable));
    } else {
        // Data outside the home: a program that read the home instead would look elsewhere.
        dataHome = elsewhere.filePath("data");
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        const ModelManifest tiny = TinyModels::manifest("predictable");
        TinyModels::install("predictable", dataHome + "/com.pardu.wendlow.speech/speech-models/"
                                               + tiny.repository.section('/', -1));
    }
    const QString received = receivedFolderIn(dataHome);
    QTemporaryDir scratch;
    const QString recording = scratch.filePath("talk.wav");
    QVERIFY(writeNoiseWav(QFile::encodeName(recording), 2.0));

    QVERIFY(wendlow.start());
    // Running: its name is on the bus and it has made its received-files folder.
    QDBusConnectionInterface *daemon = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY2_WITH_TIMEOUT(daemon->isServiceRegistered("com.pardu.wendlow").value()
                                  && QFileInfo(received).isDir(),
                              qPrintable(wendlow.log().join('\n')), 30000);

    QProcessEnvironment shareEnvironment = environment;
    shareEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ShareRun run(shareEnvironment, scratch.path());
    QVERIFY(run.start({"talk.wav"}));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));
    QCOMPARE(run.failure(), QString());
    QCOMPARE(run.exitCode(), 0);

    // On the Files page's queue, and heard by the tiny model.
    QVERIFY2(wendlow.waitForLog("File queue: 1 added (1 waiting)"), qPrintable(wendlow.log().join('\n')));
    QVERIFY2(wendlow.waitForLog("File queue: an item finished (", 60000), qPrintable(wendlow.log().join('\n')));
    QVERIFY2(wendlow.hasLog("File queue: an item finished (done, "), qPrintable(wendlow.log().join('\n')));

    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    QCOMPARE(read(received + "/" + shares.first() + "/talk.wav"), read(recording));
    QCOMPARE(wendlow.stop(SIGTERM), 0);
}

void tst_WendlowHandOver::aWendlowThatQuitsAtOnceKeepsWhatItTook_data()
{
    QTest::addColumn<bool>("queued"); // SIGTERM once it has queued the file, else once it has its name
    QTest::newRow("SIGTERM as the started Wendlow takes its name") << false;
    QTest::newRow("SIGTERM once it has queued the file") << true;
}

// The Wendlow the share program started is told to quit right after it took its name: a file the
// share program was told it took is transcribed at the next launch; one it did not take is said
// so. Without the speech model the file waits for it, so the quit finds it still to be worked.
void tst_WendlowHandOver::aWendlowThatQuitsAtOnceKeepsWhatItTook()
{
    QFETCH(bool, queued);
    // A start on a busy machine can take long; nothing here waits longer than it needs.
    constexpr int startWait = 120000;
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
        QSKIP("needs scripts/desktop-session");
    WendlowProgram wendlow;
    wendlow.markSetUp();
    const QString received = receivedFolderIn(wendlow.dataHome());
    QVERIFY(QDir().mkpath(received));
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    const QString share = shareIn(root);
    QVERIFY(!share.isEmpty());
    const QString wendlowLog = root.filePath("wendlow.log");
    writeRecorder(root.filePath("bin/wendlow"), root.filePath("beside.args"), wendlowLog);
    QVERIFY(writeNoiseWav(QFile::encodeName(root.filePath("talk.wav")), 1.0));

    QDBusConnectionInterface *daemon = QDBusConnection::sessionBus().interface();
    QDBusServiceWatcher watcher(WendlowHandOver::serviceName, QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration);
    bool ended = false;
    if (!queued) {
        // Only the Wendlow the share program starts: not the next launch, which takes the name too.
        connect(&watcher, &QDBusServiceWatcher::serviceRegistered, this, [&] {
            watcher.disconnect(this);
            const auto owner = daemon->servicePid(WendlowHandOver::serviceName);
            ended = owner.isValid() && ::kill(pid_t(owner.value()), SIGTERM) == 0;
        });
    }
    QProcessEnvironment environment = wendlow.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ShareRun run(environment, root.path(), share);
    auto cleanup = qScopeGuard([] { endTheOwner(); });
    QVERIFY(run.start({"talk.wav"}));
    if (queued) {
        QTRY_VERIFY2_WITH_TIMEOUT(read(wendlowLog).contains("Queued 1 opened files"), read(wendlowLog).constData(),
                                  startWait);
        QVERIFY(endTheOwner());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(ended, startWait);
    }
    QVERIFY2(run.waitForOutcome(startWait), qPrintable(run.log()));
    QTRY_VERIFY_WITH_TIMEOUT(!daemon->isServiceRegistered(WendlowHandOver::serviceName).value(), 30000);
    const bool taken = run.exitCode() == 0;
    qInfo("The hand-over was %s", taken ? "taken" : qPrintable(run.failure()));
    if (queued)
        QVERIFY2(taken, qPrintable(run.log() + read(wendlowLog)));
    if (!taken)
        QCOMPARE(run.failure(), ShareViewController::quittingMessage());
    const QStringList shares = entries(received);
    QCOMPARE(shares.size(), 1);
    const QString copy = QDir(received).filePath(shares.first() + "/talk.wav");

    // The next launch, with the model now there.
    wendlow.installTinySpeechModel();
    QVERIFY(wendlow.start());
    QVERIFY2(wendlow.waitForLog("First window: ", startWait), qPrintable(wendlow.log().join('\n')));
    if (!taken) {
        QVERIFY2(!wendlow.hasLog("Queued "), qPrintable(wendlow.log().join('\n')));
        QCOMPARE(wendlow.stop(SIGTERM), 0);
        return;
    }
    QVERIFY2(wendlow.waitForLog("Queued 1 opened files", startWait), qPrintable(read(wendlowLog) + wendlow.log().join('\n')));
    QVERIFY2(wendlow.waitForLog("File queue: an item finished (", 60000), qPrintable(wendlow.log().join('\n')));
    QVERIFY2(wendlow.hasLog("File queue: an item finished (done, "), qPrintable(wendlow.log().join('\n')));
    QVERIFY(QFile::exists(copy));
    QCOMPARE(wendlow.stop(SIGTERM), 0);
}

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(tst_WendlowHandOver, QApplication)
#include "tst_WendlowHandOver.moc"
