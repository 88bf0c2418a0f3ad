// How the share program reaches Wendlow: installed with its desktop entry, it starts the wendlow
// program beside it or on PATH when none runs, and a real running wendlow (on the tiny speech
// model) queues and transcribes what it is handed, both finding the same received-files folder.
#include "../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "NoiseWav.h"
#include "PrivateBus.h"
#include "ShareRun.h"
#include "ShareViewController.h"
#include "TestEnvironment.h"
#include "WendlowHandOver.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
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

// A stand-in wendlow program that writes the arguments it was started with, one a line.
void writeRecorder(const QString &program, const QString &record)
{
    QVERIFY(write(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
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

// A running Wendlow on the bus that takes every Open and answers it late (never), or refuses it.
class SlowApplication : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    bool refuses = false;
    int calls = 0;

public Q_SLOTS:
    void Open(const QStringList &, const QVariantMap &)
    {
        ++calls;
        if (refuses)
            sendErrorReply(QDBusError::Failed, QStringLiteral("not now"));
        else
            setDelayedReply(true);
    }
};

} // namespace

class tst_WendlowHandOver : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;

private Q_SLOTS:
    void initTestCase();
    void installedEntry();
    void startsWendlowWhenNoneRuns_data();
    void startsWendlowWhenNoneRuns();
    void aWendlowThatAnswersLateHasNotTakenTheFiles_data();
    void aWendlowThatAnswersLateHasNotTakenTheFiles();
    void realWendlowQueuesAndTranscribes_data();
    void realWendlowQueuesAndTranscribes();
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

void tst_WendlowHandOver::startsWendlowWhenNoneRuns()
{
    QFETCH(bool, beside);
    QFETCH(bool, onPath);
    QFETCH(QString, started);

    WendlowProgram home; // its home only; nobody owns Wendlow's name on the test's bus
    const QString received = receivedFolderIn(home.dataHome());
    QVERIFY(QDir().mkpath(received));
    QTemporaryDir scratch;
    const QDir root(scratch.path());
    QVERIFY(root.mkpath("bin") && root.mkpath("path"));
    const QString share = root.filePath("bin/wendlow-share");
    QVERIFY(QFile::copy(m_prefix.filePath("bin/wendlow-share"), share));
    if (beside)
        writeRecorder(root.filePath("bin/wendlow"), root.filePath("beside.args"));
    if (onPath)
        writeRecorder(root.filePath("path/wendlow"), root.filePath("path.args"));
    QVERIFY(write(root.filePath("-x.wav"), "first"));
    QVERIFY(write(root.filePath("talk.wav"), "second"));

    QProcessEnvironment environment = home.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PATH"), root.filePath("path"));
    ShareRun run(environment, root.path(), share);
    QVERIFY(run.start({"-x.wav", "talk.wav"}));
    QVERIFY2(run.waitForOutcome(), qPrintable(run.log()));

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
    QCOMPARE(run.failure(), QString());
    QCOMPARE(run.exitCode(), 0);
    const QString record = root.filePath(started + ".args");
    QTRY_VERIFY_WITH_TIMEOUT(read(record).endsWith('\n') && read(record).count('\n') == 3, 15000);
    QCOMPARE(QString::fromUtf8(read(record)).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--", copies.filePath("-x.wav"), copies.filePath("talk.wav")}));
    QVERIFY(!QFile::exists(root.filePath(started == "beside" ? "path.args" : "beside.args")));
}

void tst_WendlowHandOver::aWendlowThatAnswersLateHasNotTakenTheFiles_data()
{
    QTest::addColumn<bool>("refuses");
    QTest::addColumn<WendlowHandOver::Answer>("answer");
    QTest::newRow("no answer within the wait: it may still take them") << false << WendlowHandOver::Answer::noAnswer;
    QTest::newRow("an error answer: it did not take them") << true << WendlowHandOver::Answer::notOpened;
}

// A running copy busy past the wait has the call: it may still take the files, but it has not
// taken them yet, which is neither a success nor a copy that didn't open.
void tst_WendlowHandOver::aWendlowThatAnswersLateHasNotTakenTheFiles()
{
    QFETCH(bool, refuses);
    QFETCH(WendlowHandOver::Answer, answer);
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-wendlow"));
    SlowApplication application;
    application.refuses = refuses;
    QVERIFY(other.registerObject(WendlowHandOver::objectPath, &application, QDBusConnection::ExportAllSlots));
    QVERIFY(other.registerService(WendlowHandOver::serviceName));

    WendlowHandOver handOver(QDBusConnection::sessionBus());
    handOver.setReplyTimeout(300);
    QSignalSpy done(&handOver, &WendlowHandOver::done);
    handOver.open({QUrl::fromLocalFile(QStringLiteral("/tmp/received/talk.wav"))});
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
    QCOMPARE(done.first().first().value<WendlowHandOver::Answer>(), answer);
    QCOMPARE(application.calls, 1);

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

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(tst_WendlowHandOver, QApplication)
#include "tst_WendlowHandOver.moc"
