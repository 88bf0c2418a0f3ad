#include "IntakeKit/AudioIntake.h"
#include "IntakeKit/ReceivedFiles.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/Clock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FixedClock final : public Clock
{
public:
    QDateTime at = QDateTime::currentDateTimeUtc();
    QDateTime currentDateTime() const override { return at; }
    qint64 currentMonotonicMs() const override { return 0; }
};

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void write(const QString &path, const QByteArray &bytes = "mine")
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void link(const QString &target, const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::link(target, path));
}

bool exists(const QString &path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The user's own folder that a linked received-files folder could point at, with a folder that
// is even named like one of Wendlow's.
QString victim()
{
    const QString music = home() + "/Music";
    write(music + "/notes.txt");
    write(music + "/Album/song.mp3");
    write(music + "/0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B/keep.m4a");
    return music;
}

QStringList victimFiles()
{
    return {"Music/notes.txt", "Music/Album/song.mp3", "Music/0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B/keep.m4a"};
}

// A per-drop folder the way a share that was killed halfway leaves it: one copy whole, one
// under its partial name.
QString killedShare()
{
    const QString drop = ReceivedFiles::newFolder();
    write(drop + "/talk.m4a");
    write(drop + "/." + uuid() + ".partial", QByteArray(4096, 'p'));
    return drop;
}

using Layout = std::function<void(QStringList &kept, QStringList &gone)>;

} // namespace

Q_DECLARE_METATYPE(Layout)

class tst_ReceivedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderLiesInTheDataFolder();
    void sweepUsesTheClock();
    void sweepNeverReachesOutside_data();
    void sweepNeverReachesOutside();
    void abandonedCopiesGoAtOnce_data();
    void abandonedCopiesGoAtOnce();
    void aKilledCopyLeavesNothing();
    void cleanup()
    {
        Clock::setForTesting(nullptr);
        QFile::remove(ReceivedFiles::folder());
        QDir(ReceivedFiles::folder()).removeRecursively();
        QDir(home() + "/Music").removeRecursively();
        QDir(home() + "/OtherDisk").removeRecursively();
    }
};

void tst_ReceivedFiles::folderLiesInTheDataFolder()
{
    const QString expected = qEnvironmentVariable("XDG_DATA_HOME") + "/com.pardu.wendlow/Received Files";
    QCOMPARE(ReceivedFiles::folder(), expected);
    QCOMPARE(ReceivedFiles::shareFolder(), expected);
    QCOMPARE(AudioIntake::shareProblem(ReceivedFiles::shareFolder()), AudioIntake::openWendlowFirstMessage());
    QVERIFY(ReceivedFiles::prepare());
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(QFileInfo(expected).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QCOMPARE(AudioIntake::shareProblem(ReceivedFiles::shareFolder()), std::nullopt);
    const QString drop = ReceivedFiles::newFolder();
    QCOMPARE(QFileInfo(drop).path(), expected);
}

void tst_ReceivedFiles::sweepUsesTheClock()
{
    FixedClock clock;
    Clock::setForTesting(&clock);
    const QString drop = ReceivedFiles::newFolder();
    const QString file = drop + "/talk.m4a";
    QFile(file).open(QIODevice::WriteOnly);
    const QSet<QUrl> queued{QUrl::fromLocalFile(file)};

    clock.at = QDateTime::currentDateTimeUtc().addSecs(86400 + 600);
    ReceivedFiles::sweep(queued);
    QVERIFY(QFileInfo::exists(file));
    ReceivedFiles::sweep({});
    QVERIFY(!QFileInfo::exists(drop));

    // The folder is made again when something removed it.
    QDir(ReceivedFiles::folder()).removeRecursively();
    ReceivedFiles::sweep({});
    QVERIFY(QFileInfo(ReceivedFiles::folder()).isDir());
}

// Two days on, the sweep removes its own day-old per-drop folders and nothing else: nothing else
// of the folder a linked "Received Files" points at, not what a link inside leads to, not what it
// did not make. Paths are relative to the home folder.
void tst_ReceivedFiles::sweepNeverReachesOutside_data()
{
    QTest::addColumn<Layout>("layout");
    const auto relative = [](const QString &path) { return QDir(home()).relativeFilePath(path); };

    QTest::newRow("Received Files is a link to the user's folder") << Layout([=](QStringList &kept, QStringList &) {
        const QString music = victim();
        QVERIFY(QDir().mkpath(QFileInfo(ReceivedFiles::folder()).path()));
        link(music, ReceivedFiles::folder());
        kept << victimFiles() << relative(ReceivedFiles::folder());
    });
    // Moved to another disk and linked back: the per-drop folders made through the link go, and
    // what else is there stays, also a folder of a per-drop folder's name that Wendlow did not
    // make (open to others, or another user's).
    QTest::newRow("Received Files is a link to a folder Wendlow puts its copies in") << Layout([=](QStringList &kept, QStringList &gone) {
        const QString music = victim();
        const QString moved = home() + "/OtherDisk/Received Files";
        QVERIFY(QDir().mkpath(moved));
        link(moved, ReceivedFiles::folder());
        const QString drop = ReceivedFiles::newFolder();
        write(drop + "/talk.m4a");
        QCOMPARE(QFileInfo(drop).canonicalPath(), QFileInfo(moved).canonicalFilePath());
        const QString usersFolder = moved + "/" + uuid();
        write(usersFolder + "/keep.m4a");
        QVERIFY(QFile::setPermissions(usersFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        kept << relative(usersFolder + "/keep.m4a");
        if (::geteuid() == 0) {
            const QString othersFolder = ReceivedFiles::newFolder();
            write(othersFolder + "/theirs.m4a");
            QCOMPARE(::chown(QFile::encodeName(othersFolder).constData(), 65534, 65534), 0);
            kept << relative(moved + "/" + QFileInfo(othersFolder).fileName() + "/theirs.m4a");
        }
        write(moved + "/" + uuid());
        write(moved + "/notes.txt");
        link(music, moved + "/" + uuid());
        for (const QString &name : QDir(moved).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (name != QFileInfo(drop).fileName())
                kept << relative(moved + "/" + name);
        kept << victimFiles() << relative(ReceivedFiles::folder());
        gone << relative(moved + "/" + QFileInfo(drop).fileName());
    });
    // A folder of the user's there that looks like a drop (an upper-case UUID, 0700, two days old)
    // is the user's all the same: only the drops Wendlow marked when it made them go.
    QTest::newRow("a linked Received Files holds the user's own private folder of a drop's name") << Layout([=](QStringList &kept, QStringList &gone) {
        victim();
        kept << victimFiles();
        const QString documents = home() + "/OtherDisk/Documents";
        QVERIFY(QDir().mkpath(documents));
        link(documents, ReceivedFiles::folder());
        const QString usersFolder = documents + "/" + uuid();
        write(usersFolder + "/thesis.odt");
        write(usersFolder + "/chapter/notes.txt");
        QVERIFY(QFile::setPermissions(usersFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString drop = ReceivedFiles::newFolder();
        write(drop + "/talk.m4a");
        kept << relative(usersFolder + "/thesis.odt") << relative(usersFolder + "/chapter/notes.txt");
        gone << relative(documents + "/" + QFileInfo(drop).fileName());
    });
    // Made before drops were marked, or by anyone else: left alone, never taken for a drop.
    QTest::newRow("an unmarked folder of a drop's name in Received Files") << Layout([=](QStringList &kept, QStringList &gone) {
        victim();
        kept << victimFiles();
        const QString unmarked = ReceivedFiles::folder() + "/" + uuid();
        write(unmarked + "/talk.m4a");
        QVERIFY(QFile::setPermissions(unmarked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString drop = ReceivedFiles::newFolder();
        write(drop + "/memo.m4a");
        kept << relative(unmarked + "/talk.m4a");
        gone << relative(drop);
    });
    // A marker that is not the one Wendlow wrote for that folder (another folder's, or a link to
    // one) does not make a drop.
    QTest::newRow("a folder whose marker is not its own") << Layout([=](QStringList &kept, QStringList &) {
        victim();
        kept << victimFiles();
        const QString drop = ReceivedFiles::newFolder();
        const QString copied = ReceivedFiles::folder() + "/" + uuid();
        QVERIFY(QDir().mkpath(copied));
        QVERIFY(QFile::copy(drop + "/" + AudioIntake::dropMarkerName, copied + "/" + AudioIntake::dropMarkerName));
        write(copied + "/talk.m4a");
        const QString linked = ReceivedFiles::folder() + "/" + uuid();
        link(drop + "/" + AudioIntake::dropMarkerName, linked + "/" + AudioIntake::dropMarkerName);
        write(linked + "/memo.m4a");
        kept << relative(copied + "/talk.m4a") << relative(linked + "/memo.m4a");
        QVERIFY(AudioIntake::removeFolder(drop));
    });
    QTest::newRow("Received Files is a link to a file") << Layout([=](QStringList &kept, QStringList &) {
        victim();
        const QString file = home() + "/OtherDisk/Received Files";
        write(file);
        link(file, ReceivedFiles::folder());
        kept << victimFiles() << relative(file) << relative(ReceivedFiles::folder());
    });
    QTest::newRow("Received Files is a link to nothing") << Layout([=](QStringList &kept, QStringList &) {
        victim();
        QVERIFY(QDir().mkpath(home() + "/OtherDisk"));
        link(home() + "/OtherDisk/Received Files", ReceivedFiles::folder());
        kept << victimFiles() << relative(ReceivedFiles::folder());
    });
    QTest::newRow("a per-drop name links to the user's folder") << Layout([=](QStringList &kept, QStringList &) {
        const QString music = victim();
        const QString named = ReceivedFiles::folder() + "/" + uuid();
        link(music, named);
        kept << victimFiles() << relative(named);
    });
    QTest::newRow("a per-drop name is a FIFO or a file") << Layout([=](QStringList &kept, QStringList &) {
        victim();
        kept << victimFiles();
        const QString fifo = ReceivedFiles::folder() + "/" + uuid();
        const QString file = ReceivedFiles::folder() + "/" + uuid();
        QVERIFY(QDir().mkpath(ReceivedFiles::folder()));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        write(file);
        kept << relative(fifo) << relative(file);
    });
    QTest::newRow("a per-drop folder holds links out") << Layout([=](QStringList &kept, QStringList &gone) {
        const QString music = victim();
        const QString drop = ReceivedFiles::newFolder();
        link(music + "/Album", drop + "/Album");
        link(music + "/notes.txt", drop + "/notes.txt");
        write(drop + "/talk.m4a");
        kept << victimFiles();
        gone << relative(drop);
    });
    QTest::newRow("what it did not make") << Layout([=](QStringList &kept, QStringList &gone) {
        victim();
        kept << victimFiles();
        const QString received = ReceivedFiles::folder();
        write(received + "/Album/song.mp3");
        write(received + "/notes.txt");
        write(received + "/" + uuid().toLower() + "/talk.m4a");
        write(received + "/" + uuid() + ".m4a");
        const QString drop = ReceivedFiles::newFolder();
        write(drop + "/talk.m4a");
        const QStringList names = QDir(received).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            if (received + "/" + name != drop)
                kept << relative(received + "/" + name);
        gone << relative(drop);
    });
}

void tst_ReceivedFiles::sweepNeverReachesOutside()
{
    QFETCH(Layout, layout);
    QStringList kept, gone;
    layout(kept, gone);
    if (QTest::currentTestFailed())
        return;
    FixedClock clock;
    clock.at = QDateTime::currentDateTimeUtc().addSecs(2 * 86400);
    Clock::setForTesting(&clock);

    ReceivedFiles::sweep({});

    for (const QString &path : std::as_const(kept))
        QVERIFY2(exists(home() + "/" + path), qPrintable(path + " was removed"));
    for (const QString &path : std::as_const(gone))
        QVERIFY2(!exists(home() + "/" + path), qPrintable(path + " is still there"));
    for (const QString &path : victimFiles())
        QCOMPARE(QFileInfo(home() + "/" + path).size(), 4);
}

// A per-drop folder that holds a partial file nobody writes any more (a share cancelled, failed
// or killed halfway) goes at the next sweep, young as it is; one a writer still holds, or one
// the queue uses, stays.
void tst_ReceivedFiles::abandonedCopiesGoAtOnce_data()
{
    QTest::addColumn<bool>("writing"); // a writer holds the folder as a copy does
    QTest::addColumn<bool>("queued");  // the queue still uses its whole copy
    QTest::addColumn<bool>("swept");
    QTest::addColumn<bool>("linked"); // Received Files is a link to a folder on another disk
    for (const bool linked : {false, true}) {
        const char *where = linked ? ", in a linked Received Files" : "";
        QTest::addRow("killed halfway%s", where) << false << false << true << linked;
        QTest::addRow("still being written%s", where) << true << false << false << linked;
        QTest::addRow("its copy is queued%s", where) << false << true << false << linked;
    }
}

void tst_ReceivedFiles::abandonedCopiesGoAtOnce()
{
    QFETCH(bool, writing);
    QFETCH(bool, queued);
    QFETCH(bool, swept);
    QFETCH(bool, linked);
    if (linked) {
        QVERIFY(QDir().mkpath(home() + "/OtherDisk/Received Files"));
        link(home() + "/OtherDisk/Received Files", ReceivedFiles::folder());
    }
    const QString drop = killedShare();
    const QString young = ReceivedFiles::newFolder(); // nothing partial in it
    write(young + "/memo.m4a");
    const int held = ::open(QFile::encodeName(drop).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(held >= 0);
    if (writing)
        QCOMPARE(::flock(held, LOCK_SH), 0);

    ReceivedFiles::sweep(queued ? QSet<QUrl>{QUrl::fromLocalFile(drop + "/talk.m4a")} : QSet<QUrl>{});
    ::close(held);

    QCOMPARE(exists(drop), !swept);
    QVERIFY(exists(young + "/memo.m4a"));
}

// The copying process killed halfway through a copy: its partial file is there until the
// application's next sweep, which leaves nothing of that share.
void tst_ReceivedFiles::aKilledCopyLeavesNothing()
{
    const QString source = home() + "/long.wav";
    write(source, QByteArray(3 << 20, 's'));
    const QString drop = ReceivedFiles::newFolder();
    QProcess copier;
    copier.start(QStringLiteral(INTAKEKIT_COPY_HELPER), {source, drop});
    QVERIFY(copier.waitForStarted(20000));
    // It says so once the first block is written, and then waits to be killed.
    const QDeadlineTimer deadline(60000);
    while (!copier.canReadLine() && copier.state() == QProcess::Running && !deadline.hasExpired())
        copier.waitForReadyRead(100);
    QVERIFY(copier.canReadLine());
    QCOMPARE(copier.readLine().trimmed(), QByteArray("copying"));
    ::kill(pid_t(copier.processId()), SIGKILL);
    QVERIFY(copier.waitForFinished(20000));
    QStringList left = QDir(drop).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(left.removeOne(AudioIntake::dropMarkerName));
    QCOMPARE(left.size(), 1);
    QVERIFY2(AudioIntake::isPartialName(left.first()), qPrintable(left.first()));

    ReceivedFiles::sweep({});
    QVERIFY(!exists(drop));
    QCOMPARE(QFileInfo(source).size(), qint64(3 << 20));
}

WENDLOW_TEST_MAIN(tst_ReceivedFiles)
#include "tst_ReceivedFiles.moc"
