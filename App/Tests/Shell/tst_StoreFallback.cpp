// The real program started on a store file it cannot open: from a newer version, with a damaged
// header, cut short, on a full disk, or a link to a store on a drive that is not there. It runs
// on a memory-only store and says so, and its sweeps leave everything on disk as it was: the
// store file (or the link, with nothing made where it leads), every recording, the received files.
// The folder it keeps its own recordings in for the run goes, also when the run ends otherwise
// than by quitting: at the next launch.
#include "DesktopTest.h"
#include "IntakeKit/AudioIntake.h"
#include "Pages/HistoryModel.h"
#include "PrivateBus.h"
#include "PrivateXServer.h"
#include "Services/HistoryStore.h"
#include "SmallVolume.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/UuidName.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int longWait = 30000;
const QString firstWindowLine = QStringLiteral("First window: ");
const QString memoryLine = QStringLiteral("history is kept in memory only");

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool age(const QString &path, qint64 seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

bool setSchemaVersion(const QString &store, const char *version)
{
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const QByteArray sql = QByteArray("UPDATE meta SET value = '") + version + "' WHERE key = 'schemaVersion'";
    const bool done = opened && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

bool overwrite(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The folders of runs kept in memory only, in a folder where runs make them.
QStringList runFolders(const QString &place)
{
    return QDir(place).entryList({QStringLiteral("wendlow-recordings-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// What the program finds on disk: a store naming two recordings, a third recording no record
// names, all two hours old, and a per-drop folder a killed share left.
struct Disk
{
    QString dataFolder;
    QString store;
    QStringList recordings;
    QString abandoned;

    bool make(const QString &folder)
    {
        dataFolder = folder;
        auto container = WendlowStore::container(folder);
        store = container->storePath();
        for (int i = 0; i < 3; ++i) {
            const auto name = AudioFiles::save(std::vector<float>(1600, 0.1f), 16000, folder);
            if (!name || !age(AudioFiles::url(*name, folder), 7200))
                return false;
            recordings << AudioFiles::url(*name, folder);
            if (i < 2)
                container->mainContext().insert(new Dictation(
                    {.status = DictationStatus::failed, .audioFileName = *name, .duration = 0.1}));
        }
        if (!container->mainContext().save())
            return false;
        // A share's drop, made as the share program makes it, left with a partial copy.
        abandoned = AudioIntake::newFolder(AudioIntake::receivedFolder(folder));
        QFile partial(abandoned + QLatin1Char('/') + UuidName::make(QStringLiteral("."), QStringLiteral(".partial")));
        return partial.open(QIODevice::WriteOnly) && partial.write("half") == 4;
    }
};

} // namespace

class TestStoreFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
    }

    void nothingOnDiskIsTouched_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opens"); // the store opens after all
        QTest::newRow("newer schema 1.1.0") << "newer" << false;
        QTest::newRow("damaged header") << "header" << false;
        QTest::newRow("truncated file") << "truncated" << false;
        QTest::newRow("full disk at start") << "full" << false;
        QTest::newRow("a link to a store on a drive not mounted") << "dangling" << false;
        QTest::newRow("a store that opens") << "" << true;
        QTest::newRow("a link to a store that opens") << "linked" << true;
    }

    void nothingOnDiskIsTouched()
    {
        QFETCH(QString, how);
        QFETCH(bool, opens);
        WendlowProgram program;
        program.markSetUp();
        std::unique_ptr<SmallVolume> volume;
        QString dataHome = program.dataHome();
        if (how == QLatin1String("full")) {
            volume = std::make_unique<SmallVolume>(2 * 1024 * 1024);
            if (!volume->isMounted())
                QSKIP(qPrintable(volume->whyNot()));
            dataHome = volume->path();
            program.environment().insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        }
        Disk disk;
        QVERIFY(disk.make(dataHome + QStringLiteral("/com.pardu.wendlow")));
        if (how == QLatin1String("newer"))
            QVERIFY(setSchemaVersion(disk.store, "1.1.0"));
        else if (how == QLatin1String("header"))
            QVERIFY(overwrite(disk.store, 0, QByteArray("not a store file")));
        else if (how == QLatin1String("truncated"))
            QVERIFY(QFile::resize(disk.store, QFileInfo(disk.store).size() / 2));
        else if (how == QLatin1String("full"))
            QVERIFY(volume->fill());
        // The store moved onto a drive: the link leads into its mount folder, which is empty
        // while the drive is not mounted.
        const QString mountFolder = program.home() + QStringLiteral("/drive");
        const QString linked = mountFolder + QStringLiteral("/Wendlow.store");
        if (how == QLatin1String("dangling") || how == QLatin1String("linked")) {
            QVERIFY(QDir().mkpath(mountFolder));
            QVERIFY(!QFile::exists(disk.store + QStringLiteral("-wal")));
            if (how == QLatin1String("linked"))
                QVERIFY(QFile::rename(disk.store, linked));
            else
                QVERIFY(QFile::remove(disk.store));
            QVERIFY(QFile::link(linked, disk.store));
        }
        const QByteArray store = read(disk.store);

        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));

        const QString notice = HistoryModel::temporaryWarning(
            ModelLibrary::supportAddress(),
            how == QLatin1String("dangling") ? HistoryStore::Why::placeMissing : HistoryStore::Why::unusable);
        const auto lastNotice = [&] {
            QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"),
                               QSettings::IniFormat);
            return settings.value(QStringLiteral("WendlowLastNotice")).toString();
        };
        QVERIFY(QFile::exists(disk.recordings.at(0)));
        QVERIFY(QFile::exists(disk.recordings.at(1)));
        if (opens) {
            // The sweeps that the store on disk allows: the unnamed recording, the abandoned share.
            QVERIFY(!program.hasLog(memoryLine));
            QVERIFY(!QFile::exists(disk.recordings.at(2)));
            QVERIFY(!QFileInfo::exists(disk.abandoned));
            QVERIFY(lastNotice() != notice);
            return;
        }
        QVERIFY(program.hasLog(memoryLine));
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(), notice, longWait);
        QVERIFY(QFile::exists(disk.recordings.at(2)));
        QVERIFY(QFileInfo::exists(disk.abandoned));
        QCOMPARE(read(disk.store), store);
        QVERIFY(program.stop(SIGTERM).has_value());
        QCOMPARE(read(disk.store), store);
        for (const QString &recording : std::as_const(disk.recordings))
            QVERIFY2(QFile::exists(recording), qPrintable(recording));
        if (how == QLatin1String("dangling")) {
            QCOMPARE(QFileInfo(disk.store).symLinkTarget(), linked);
            QCOMPARE(QDir(mountFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList());
        }
    }

    // The log says why the store was refused, naming no file unless debug messages are asked
    // for, and the notice says what to do: for a store in a place that is not there now, to
    // connect the drive, not to write to support.
    void theLogAndTheNoticeSayWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("placeMissing");
        QTest::addColumn<bool>("debug");
        const QString dangling = QStringLiteral("it is a link to a file that does not exist");
        QTest::newRow("a link into an empty mount folder") << "empty mount" << dangling << true << false;
        QTest::newRow("a link into a folder that is not there") << "no mount" << dangling << true << false;
        QTest::newRow("a data folder linked to a folder that is not there")
            << "folder" << "its folder is a link to a place that does not exist" << true << false;
        QTest::newRow("newer schema 1.1.0") << "newer" << "it has schema version “1.1.0”" << false << false;
        QTest::newRow("damaged header") << "header" << "file is not a database" << false << false;
        QTest::newRow("a link into a folder that is not there, debug messages asked for")
            << "no mount" << dangling << true << true;
    }

    void theLogAndTheNoticeSayWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        QFETCH(bool, placeMissing);
        QFETCH(bool, debug);
        WendlowProgram program;
        program.markSetUp();
        if (debug)
            program.environment().insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.pardu.wendlow.*.debug=true"));
        else
            program.environment().remove(QStringLiteral("QT_LOGGING_RULES"));
        const QString dataFolder = program.dataHome() + QStringLiteral("/com.pardu.wendlow");
        const QString drive = program.home() + QStringLiteral("/Backup drive");
        // Where the link leads: a file or folder that is not there.
        QString target;
        if (how == QLatin1String("folder")) {
            target = drive + QStringLiteral("/Wendlow data");
            QVERIFY(QDir().mkpath(program.dataHome()));
            QVERIFY(QFile::link(target, dataFolder));
        } else {
            Disk disk;
            QVERIFY(disk.make(dataFolder));
            if (how == QLatin1String("newer")) {
                QVERIFY(setSchemaVersion(disk.store, "1.1.0"));
            } else if (how == QLatin1String("header")) {
                QVERIFY(overwrite(disk.store, 0, QByteArray("not a store file")));
            } else {
                if (how == QLatin1String("empty mount"))
                    QVERIFY(QDir().mkpath(drive));
                target = drive + QStringLiteral("/Wendlow.store");
                QVERIFY(QFile::remove(disk.store));
                QVERIFY(QFile::link(target, disk.store));
            }
        }

        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));
        const QString line = QStringLiteral("The store could not be opened (%1): history is kept in memory only this run")
                                 .arg(reason);
        QVERIFY2(program.hasLog(line), qPrintable(program.log().join(QLatin1Char('\n'))));
        const QString notice = HistoryModel::temporaryWarning(
            ModelLibrary::supportAddress(), placeMissing ? HistoryStore::Why::placeMissing : HistoryStore::Why::unusable);
        QCOMPARE(notice.contains(ModelLibrary::supportAddress()), !placeMissing);
        const auto lastNotice = [&] {
            QSettings settings(program.configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"),
                               QSettings::IniFormat);
            return settings.value(QStringLiteral("WendlowLastNotice")).toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(), notice, longWait);
        QVERIFY(program.stop(SIGTERM).has_value());

        const QString output = program.log().join(QLatin1Char('\n'));
        QCOMPARE(output.contains(dataFolder), debug);
        if (!target.isEmpty())
            QCOMPARE(output.contains(target), debug);
        QCOMPARE(output.contains(QStringLiteral("Backup drive")), debug);
        // Nor the folder this run kept its recordings in.
        QCOMPARE(output.contains(program.home() + QStringLiteral("/runtime")), debug);
        // Nothing was made where the link leads.
        if (!target.isEmpty())
            QVERIFY(!QFileInfo::exists(target));
    }

    // A run on a memory-only store keeps its recordings in a folder of its own, which it takes
    // away at quit. One that ended otherwise (killed, crashed, its X server gone) leaves it; the
    // next launch removes it, whether its own store works or not, wherever runs keep the folder:
    // in XDG_RUNTIME_DIR or, without it, in the temporary folder. A copy that still runs, in
    // another session of the same user, keeps its folder.
    void anEarlierRunsRecordingsGoAtTheNextLaunch_data()
    {
        QTest::addColumn<QString>("end"); // how the first run ended: "kill", "crash", "X server", "none"
        QTest::addColumn<bool>("storeWorks"); // at the next launch
        QTest::addColumn<bool>("runtime"); // XDG_RUNTIME_DIR is set; else the temporary folder is used
        QTest::newRow("killed, the next run memory-only too") << "kill" << false << true;
        QTest::newRow("crashed, the next run on a working store") << "crash" << true << true;
        QTest::newRow("its X server gone, the next run memory-only too") << "X server" << false << true;
        QTest::newRow("killed without XDG_RUNTIME_DIR, the next run on a working store") << "kill" << true << false;
        QTest::newRow("crashed without XDG_RUNTIME_DIR, the next run memory-only too") << "crash" << false << false;
        QTest::newRow("still running in another session, the next run on a working store") << "none" << true << true;
    }

    void anEarlierRunsRecordingsGoAtTheNextLaunch()
    {
        QFETCH(QString, end);
        QFETCH(bool, storeWorks);
        QFETCH(bool, runtime);
        WendlowProgram program;
        program.markSetUp();
        const QString temporary = program.home() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(temporary));
        program.environment().insert(QStringLiteral("TMPDIR"), temporary);
        if (!runtime)
            program.environment().remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString place = runtime ? program.home() + QStringLiteral("/runtime") : temporary;
        const QString display = program.environment().value(QStringLiteral("DISPLAY"));
        std::unique_ptr<PrivateXServer> server;
        if (end == QLatin1String("X server")) {
            server = std::make_unique<PrivateXServer>();
            QVERIFY(server->start());
            program.environment().insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->displayName()));
        }
        Disk disk;
        QVERIFY(disk.make(program.dataHome() + QStringLiteral("/com.pardu.wendlow")));
        QVERIFY(overwrite(disk.store, 0, QByteArray("not a store file")));

        QVERIFY(program.start());
        QVERIFY2(program.waitForLog(firstWindowLine, longWait), qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY(program.hasLog(memoryLine));
        const QStringList folders = runFolders(place);
        QCOMPARE(folders.size(), 1);
        const QString folder = place + u'/' + folders.first();
        // What a failed dictation of the run leaves there.
        const QString recording = folder + u'/' + UuidName::make({}, QStringLiteral(".wav"));
        QVERIFY(write(recording, "RIFF"));
        if (end == QLatin1String("kill"))
            program.stop(SIGKILL);
        else if (end == QLatin1String("crash"))
            program.stop(SIGSEGV);
        else if (end == QLatin1String("X server"))
            server->kill();
        if (end != QLatin1String("none")) {
            program.waitForExit(longWait);
            QVERIFY(!program.isRunning());
            QVERIFY2(QFile::exists(recording), qPrintable(program.log().join(QLatin1Char('\n'))));
        }

        // The next launch, on the test's own desktop. Beside a copy that still runs, it is that of
        // another session: a copy with a home of its own and the same folders for runs, on a
        // session bus of its own.
        WendlowProgram other;
        std::unique_ptr<PrivateBus> otherSession;
        const bool beside = end == QLatin1String("none");
        if (beside) {
            const QByteArray ours = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            otherSession = std::make_unique<PrivateBus>(); // points this process at it
            qputenv("DBUS_SESSION_BUS_ADDRESS", ours);
            QVERIFY(otherSession->isReady());
            other.markSetUp();
            other.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(otherSession->address()));
            other.environment().insert(QStringLiteral("XDG_RUNTIME_DIR"), place);
            other.environment().insert(QStringLiteral("TMPDIR"), temporary);
        } else if (storeWorks) {
            QVERIFY(QFile::remove(disk.store));
        }
        WendlowProgram &next = beside ? other : program;
        next.environment().insert(QStringLiteral("DISPLAY"), display);
        const qsizetype from = next.log().size();
        const auto sinceStart = [&] { return next.log().mid(from).join(QLatin1Char('\n')); };
        QVERIFY(next.start());
        QVERIFY2(QTest::qWaitFor([&] { return sinceStart().contains(firstWindowLine); }, longWait), qPrintable(sinceStart()));
        QCOMPARE(sinceStart().contains(memoryLine), !storeWorks);
        if (beside) {
            QVERIFY2(QFile::exists(recording), qPrintable(sinceStart()));
            QVERIFY2(!sinceStart().contains(QStringLiteral("recordings folder")), qPrintable(sinceStart()));
        } else {
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(sinceStart()));
            QVERIFY2(sinceStart().contains(QStringLiteral("Removed 1 recordings folder(s) that earlier runs left")),
                     qPrintable(sinceStart()));
            // A memory-only run has a folder of its own again.
            QCOMPARE(runFolders(place).size(), storeWorks ? 0 : 1);
        }
        QCOMPARE(next.stop(SIGTERM), std::optional<int>(0));
        if (beside) {
            QVERIFY(QFile::exists(recording));
            QCOMPARE(program.stop(SIGTERM), std::optional<int>(0));
        }
        QCOMPARE(runFolders(place), QStringList());
    }
};

WENDLOW_TEST_MAIN_WITH(TestStoreFallback, QApplication)
#include "tst_StoreFallback.moc"
