/*
 * Runs AudioIntake against real files: naming received items, copying them into a drop folder,
 * turning a list of items into outcomes, and sweeping old drop folders. Tests that touch the disk
 * work in their own temporary directory or small volume, and the helpers write, read, list and
 * backdate what stands there. The process-wide state they change is the copy watch, the file-size
 * limit and one signal handler. It has to be put back even when a check fails, because Qt Test
 * runs the tests in one process and a failed check returns early.
 */
#include "IntakeKit/AudioIntake.h"
#include "IntakeKit/FileDates.h"
#include "SmallVolume.h"
#include "TestEnvironment.h"
#include "Utils/FileAudioError.h"
#include "Utils/NativePath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using AudioIntake::Item;
using AudioIntake::Outcome;

namespace {

// Creates missing parent folders and returns the path, so a test can make a file and name it in
// one expression. An empty string means the file could not be opened. The file is closed on
// return, so the bytes have left Qt's buffer before the caller uses the path.
QString write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// A file that cannot be opened reads as "<missing>" and not as empty, so a comparison with
// expected contents shows which of the two happened.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a folder holds; of a per-drop folder, the files without the drop's marker.
QStringList entries(const QString &folder)
{
    // Hidden brings in dot names and System brings in pipes and dangling links, so a leftover of
    // an unusual kind still shows up. A folder that does not exist lists as empty, which is why
    // tests may compare an unmade drop folder with an empty list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    names.removeAll(AudioIntake::dropMarkerName);
    // A fixed order by character code lets tests compare whole lists.
    names.sort();
    return names;
}

// Sets the access and modification times to the given number of seconds before now, on a link
// itself and not its target. The time of creation cannot be set this way, and
// sweepTakesTheNewerDate depends on that.
void backdate(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

// A Q_OBJECT class in a source file needs the moc include at the end. Qt Test finds tests only
// through the private slots declared here.
class tst_AudioIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A slot whose name ends in _data is not a test: it fills the table from which the slot of the
    // same name runs once per row.
    void fileName_data();
    void fileName();
    void audioType();
    void copyInNumbersDuplicates();
    void copyInRefuses_data();
    void copyInRefuses();
    void copyInResolvesLinks();
    void copyInUnderARace();
    void aCopyAppearsOnlyWhole();
    void aStoppedCopyLeavesNothing_data();
    void aStoppedCopyLeavesNothing();
    void files();
    void namedFilesByTheirBytes_data();
    void namedFilesByTheirBytes();
    void roomRule_data();
    void roomRule();
    void copyTheVolumeCannotTakeIsRefused();
    void newFolderAndShareProblem();
    void shareProblem_data();
    void shareProblem();
    void sweepRemovesOldUnusedFolders();
    void sweepTakesTheNewerDate();
    void aDropThatCannotBeMarkedIsNotLeft();
};

// Each row streams its values in the order of the columns: suggested name, MIME type, expected
// name.
void tst_AudioIntake::fileName_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("data with a type") << "Team call" << "audio/mp4" << "Team call.m4a";
    QTest::newRow("separators") << "a/b:c" << "" << "a-b-c";
    QTest::newRow("blank") << "  \n " << "audio/mpeg" << "Recording.mp3";
    QTest::newRow("none") << "" << "" << "Recording";
    // A suggestion that is nothing but an extension keeps it and gets the default stem in front.
    QTest::newRow("only an extension") << ".m4a" << "" << "Recording.m4a";
    QTest::newRow("dot dot") << ".." << "" << "Recording..";
    // The slashes become dashes, giving "..-..-etc-passwd", and the default stem goes in front.
    // The result is a single path component that does not begin with dots, so it cannot lead out
    // of the drop folder.
    QTest::newRow("climbing out") << "../../etc/passwd" << "" << "Recording..-..-etc-passwd";
    // An audio extension already there wins over the type, so no ".m4a" is added. In the next row
    // ".txt" is not an audio extension, so the type's own is appended.
    QTest::newRow("keeps its audio extension") << "talk.mp3" << "audio/mp4" << "talk.mp3";
    QTest::newRow("another extension") << "notes.txt" << "audio/mp4" << "notes.txt.m4a";
    QTest::newRow("caf") << "memo.caf" << "audio/mp4" << "memo.caf";
    QTest::newRow("quicktime") << "Clip" << "video/quicktime" << "Clip.mov";
    // The newline, the tab and the delete character each become one dash.
    QTest::newRow("control characters") << "line\nbreak\ttab\x7f" << "" << "line-break-tab-";
    QTest::newRow("unknown type") << "name" << "application/x-not-a-type" << "name";
    // The extension already belongs to the stated type, so it is not doubled. The next two rows
    // hold the same rule for capitals and for an extension of two parts.
    QTest::newRow("its own type's extension") << "notes.txt" << "text/plain" << "notes.txt";
    QTest::newRow("its own extension in capitals") << "NOTES.TXT" << "text/plain" << "NOTES.TXT";
    QTest::newRow("a two-part extension") << "backup.tar.gz" << "application/x-compressed-tar"
                                          << "backup.tar.gz";
    // Without a dot, "txt" is the whole stem and not an extension, so the extension is still
    // added.
    QTest::newRow("only the extension's letters") << "txt" << "text/plain" << "txt.txt";
}

void tst_AudioIntake::fileName()
{
    QFETCH(QString, suggested);
    QFETCH(QString, type);
    QFETCH(QString, name);
    QCOMPARE(AudioIntake::fileName(suggested, type), name);
}

void tst_AudioIntake::audioType()
{
    // The text type is passed over and the first audio type is taken, ahead of the video type
    // after it.
    QCOMPARE(AudioIntake::audioType({"text/plain", "audio/mp4", "video/mp4"}), QString("audio/mp4"));
    // A video type counts as well, and an entry that is no MIME type is skipped without failing.
    QCOMPARE(AudioIntake::audioType({"not a type", "video/quicktime"}), QString("video/quicktime"));
    // With no audio or video type, or no types at all, the answer is an empty string.
    QCOMPARE(AudioIntake::audioType({"text/uri-list", "image/png"}), QString());
    QCOMPARE(AudioIntake::audioType({}), QString());

    // Long names stay within 255 bytes and keep their extension.
    const QString longName = AudioIntake::fileName(QString(300, QChar(0xe9)), "audio/mp4");
    // Each of the 300 characters takes two bytes in UTF-8, 600 in all, so a limit counted in
    // characters would let too long a name through.
    QVERIFY(longName.toUtf8().size() <= 255);
    QVERIFY(longName.endsWith(".m4a"));
}

void tst_AudioIntake::copyInNumbersDuplicates()
{
    QTemporaryDir dir;
    const QString source = write(dir.path() + "/in/Memo.m4a", "first recording");
    const QString drop = dir.path() + "/Received Files/DROP";
    // The same source and name three times: the first copy keeps the name, and later ones get a
    // number before the extension, starting at 2.
    QCOMPARE(QFileInfo(AudioIntake::copyIn(source, drop, "Memo.m4a")).fileName(), "Memo.m4a");
    QCOMPARE(QFileInfo(AudioIntake::copyIn(source, drop, "Memo.m4a")).fileName(), "Memo 2.m4a");
    QCOMPARE(QFileInfo(AudioIntake::copyIn(source, drop, "Memo.m4a")).fileName(), "Memo 3.m4a");
    QCOMPARE(read(drop + "/Memo 3.m4a"), QByteArray("first recording"));
    // The source must still be there with its contents: it is copied, not moved.
    QCOMPARE(read(source), QByteArray("first recording"));

    // A numbered copy of a name at the limit still fits.
    const QString longName = AudioIntake::fileName(QString(251, 'x') + ".m4a");
    // 251 letters and the 4 bytes of ".m4a" make exactly 255, so this name passes uncut. The first
    // copy takes it. The second needs two more bytes for " 2", so its stem has to be shortened.
    QCOMPARE(longName.toUtf8().size(), 255);
    AudioIntake::copyIn(source, drop, longName);
    const QString second = QFileInfo(AudioIntake::copyIn(source, drop, longName)).fileName();
    QVERIFY(second.endsWith(" 2.m4a"));
    QVERIFY(second.toUtf8().size() <= 255);
}

// Sources that are not regular files, or not there at all.
void tst_AudioIntake::copyInRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to a device") << "device";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing") << "missing";
}

// The kind "missing" matches no branch, so nothing is made at the source path.
void tst_AudioIntake::copyInRefuses()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString source = dir.path() + "/source.m4a";
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    else if (kind == "device")
        QVERIFY(QFile::link("/dev/zero", source));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(source));
    const QString drop = dir.path() + "/drop";
    // Opening a pipe that has no writer would block, and /dev/zero never ends, so a copy that did
    // not refuse these would hang the test and not merely fail it.
    QVERIFY_THROWS_EXCEPTION(std::system_error, AudioIntake::copyIn(source, drop, "source.m4a"));
    QCOMPARE(entries(drop), QStringList());
}

void tst_AudioIntake::copyInResolvesLinks()
{
    QTemporaryDir dir;
    const QString real = write(dir.path() + "/real.wav", "sound");
    QVERIFY(QFile::link(real, dir.path() + "/alias.wav"));
    const QString copy = AudioIntake::copyIn(dir.path() + "/alias.wav", dir.path() + "/drop", "alias.wav");
    // The copy must be a file of its own with the target's bytes. A copied link would break as
    // soon as the original moved.
    QVERIFY(!QFileInfo(copy).isSymLink());
    QCOMPARE(read(copy), QByteArray("sound"));
}

// Sixteen calls on the thread pool want the same name in the same folder, so looking for a free
// name and taking it must not be two separate steps.
void tst_AudioIntake::copyInUnderARace()
{
    QTemporaryDir dir;
    const QString source = write(dir.path() + "/talk.mp3", QByteArray(100000, 'a'));
    QList<int> copies(16);
    std::iota(copies.begin(), copies.end(), 0);
    // The lambda may capture by reference because blockingMapped returns only once the calls have
    // finished.
    const QList<QString> made = QtConcurrent::blockingMapped(copies, [&](int) {
        return AudioIntake::copyIn(source, dir.path() + "/drop", "talk.mp3");
    });
    // The set folds equal paths together, so 16 members mean that no two calls were given the same
    // file. The next check finds 16 entries in the folder, so no partial file was left over.
    QCOMPARE(QSet<QString>(made.begin(), made.end()).size(), 16);
    QCOMPARE(entries(dir.path() + "/drop").size(), 16);
    for (const QString &path : made)
        QCOMPARE(read(path).size(), 100000);
}

// While a copy is written it has a partial name only; its own name appears with the whole file.
void tst_AudioIntake::aCopyAppearsOnlyWhole()
{
    QTemporaryDir dir;
    const QString source = write(dir.path() + "/talk.wav", QByteArray(3 << 20, 'a'));
    const QString drop = dir.path() + "/drop";
    QList<QStringList> seen;
    AudioIntake::setCopyWatchForTesting([&] { seen << entries(drop); });
    // Declared after the list that the watch captures by reference, so it runs first on leaving
    // the scope and clears the watch before the list is destroyed, also when a check returns
    // early.
    const auto restore = qScopeGuard([] { AudioIntake::setCopyWatchForTesting({}); });
    const QString copy = AudioIntake::copyIn(source, drop, "talk.wav");
    // The source is 3 MiB and the watch is expected three times, once for each MiB.
    QCOMPARE(seen.size(), 3);
    for (const QStringList &names : std::as_const(seen)) {
        // This holds for the last call too: with all the bytes written, the file still has only
        // its partial name.
        QCOMPARE(names.size(), 1);
        QVERIFY2(AudioIntake::isPartialName(names.first()), qPrintable(names.first()));
    }
    QCOMPARE(entries(drop), QStringList{"talk.wav"});
    QCOMPARE(read(copy).size(), 3 << 20);
}

// A copy that is stopped (the share was cancelled) ends with ECANCELED and leaves nothing; the
// outcomes end there.
void tst_AudioIntake::aStoppedCopyLeavesNothing_data()
{
    QTest::addColumn<int>("blocks"); // blocks written before the stop; -1: stopped before it began
    QTest::newRow("before it began") << -1;
    QTest::newRow("after its first block") << 1;
    QTest::newRow("after its second block") << 2;
}

void tst_AudioIntake::aStoppedCopyLeavesNothing()
{
    QFETCH(int, blocks);
    QTemporaryDir dir;
    const QString source = write(dir.path() + "/talk.wav", QByteArray(3 << 20, 'a'));
    const QString drop = AudioIntake::newFolder(dir.path() + "/Received Files");
    // With -1 the flag is set before the copy starts. The watch then never matches, since its
    // count goes up from 1.
    std::atomic_bool stop = blocks < 0;
    int written = 0;
    // The watch runs between blocks, so setting the flag here stops the copy at a known point:
    // with 2, two of the three MiB are written.
    AudioIntake::setCopyWatchForTesting([&] {
        if (++written == blocks)
            stop = true;
    });
    const auto restore = qScopeGuard([] { AudioIntake::setCopyWatchForTesting({}); });
    try {
        AudioIntake::copyIn(source, drop, "talk.wav", &stop);
        QFAIL("the copy went on");
    } catch (const std::system_error &error) {
        // Comparing the code with the errc condition tells a cancelled copy from one that failed
        // for another reason.
        QCOMPARE(error.code(), std::errc::operation_canceled);
    }
    QCOMPARE(entries(drop), QStringList());

    // The flag is still set from the copy above, so the list must end early with fewer outcomes
    // than its two items.
    const QList<Item> items{AudioIntake::itemFor(QUrl::fromLocalFile(source)),
                            AudioIntake::itemFor(QUrl::fromLocalFile(source))};
    QVERIFY(AudioIntake::files(items, drop, true, &stop).size() < 2);
    QCOMPARE(entries(drop), QStringList());
    QCOMPARE(read(source).size(), 3 << 20);
}

void tst_AudioIntake::files()
{
    QTemporaryDir dir;
    // Both files are called Memo.m4a in different folders, so copying them into one drop must
    // number the second.
    const QString a = write(dir.path() + "/one/Memo.m4a", "one");
    const QString b = write(dir.path() + "/two/Memo.m4a", "two");
    const QString notes = write(dir.path() + "/notes.txt", "words");
    const QString drop = dir.path() + "/drop";
    const QString fifo = dir.path() + "/pipe.mp3";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Used in place: the very URLs, nothing copied.
    const QList<Outcome> inPlace = AudioIntake::files(
        {AudioIntake::itemFor(QUrl::fromLocalFile(a)), AudioIntake::itemFor(QUrl::fromLocalFile(b))},
        drop, false);
    QCOMPARE(inPlace, (QList<Outcome>{Outcome::ofFile(QUrl::fromLocalFile(a)),
                                      Outcome::ofFile(QUrl::fromLocalFile(b))}));
    // Using files in place must not even create the drop folder.
    QVERIFY(!QFileInfo::exists(drop));

    Item data;
    data.types = {"text/plain", "audio/mp4"};
    data.data = "mp4 bytes";
    data.suggestedName = "Team call";
    Item text;
    text.types = {"text/plain"};
    text.data = "hello";
    Item image;
    image.types = {"image/png"};
    // A file URL with nothing behind it and no data to fall back on: the problem names the file.
    Item promisedNothing;
    promisedNothing.url = QUrl::fromLocalFile(dir.path() + "/gone.m4a");
    // The pipe cannot be copied, but the item also carries bytes. Those are written instead, under
    // the name from the URL.
    Item fifoWithData;
    fifoWithData.url = QUrl::fromLocalFile(fifo);
    fifoWithData.types = {"audio/mpeg"};
    fifoWithData.data = "mp3 bytes";
    Item webLink;
    // A web address is not fetched. With no data beside it, the item counts as not audio.
    webLink.url = QUrl("https://example.com/talk.mp3");
    webLink.types = {"text/uri-list"};

    // There is one outcome per item, in the order of the items, and a problem with one does not
    // stop those after it. The text data is refused while the local notes.txt is copied, so the
    // check for an audio type falls on data and not on named local files.
    const QList<Outcome> copied = AudioIntake::files(
        {AudioIntake::itemFor(QUrl::fromLocalFile(a)), AudioIntake::itemFor(QUrl::fromLocalFile(b)),
         data, text, image, promisedNothing, fifoWithData, webLink,
         AudioIntake::itemFor(QUrl::fromLocalFile(notes))},
        drop, true);
    const auto inDrop = [&](const QString &name) { return Outcome::ofFile(QUrl::fromLocalFile(drop + "/" + name)); };
    QCOMPARE(copied, (QList<Outcome>{inDrop("Memo.m4a"), inDrop("Memo 2.m4a"), inDrop("Team call.m4a"),
                                     Outcome::ofProblem(AudioIntake::notAudioMessage()),
                                     Outcome::ofProblem(AudioIntake::notAudioMessage()),
                                     Outcome::ofProblem(AudioIntake::notFoundMessage("gone.m4a")),
                                     inDrop("pipe.mp3"),
                                     Outcome::ofProblem(AudioIntake::notAudioMessage()),
                                     inDrop("notes.txt")}));
    QCOMPARE(read(drop + "/Memo 2.m4a"), QByteArray("two"));
    QCOMPARE(read(drop + "/notes.txt"), QByteArray("words"));
    QCOMPARE(read(drop + "/Team call.m4a"), QByteArray("mp4 bytes"));
    QCOMPARE(read(drop + "/pipe.mp3"), QByteArray("mp3 bytes"));
    QCOMPARE(AudioIntake::files({}, drop, true), QList<Outcome>());
}

// A file named by its path (the share program's arguments) is copied from the path's bytes, also
// when they are not UTF-8; one that is not there is said as the Files page says it.
void tst_AudioIntake::namedFilesByTheirBytes_data()
{
    QTest::addColumn<QString>("named"); // how the item names bad\xff.wav
    QTest::addColumn<QString>("problem"); // empty when it is copied
    QTest::newRow("by its bytes") << "bytes" << QString();
    QTest::newRow("a file that is not there") << "missing" << AudioIntake::notFoundMessage("bad\xff.wav");
    QTest::newRow("by a name that lost its bytes on the way")
        << "lost" << FileAudioError(FileAudioError::unreadableName).message();
}

void tst_AudioIntake::namedFilesByTheirBytes()
{
    QFETCH(QString, named);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    // The byte 0xff cannot occur in UTF-8, so a QString cannot carry this path unchanged. The test
    // therefore keeps it as bytes and makes and removes the file with system calls.
    const QByteArray path = QFile::encodeName(dir.path()) + "/bad\xff.wav";
    // QTemporaryDir removes only what it can name.
    const auto removed = qScopeGuard([&] { ::unlink(path.constData()); });
    const QString drop = dir.path() + "/drop";
    if (named != "missing") {
        // Declared inside the block so that it closes there, which writes out the buffered bytes
        // before the copy reads the file. AutoCloseHandle hands it the descriptor to close.
        QFile file;
        QVERIFY(file.open(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), QIODevice::WriteOnly,
                          QFileDevice::AutoCloseHandle));
        file.write("recording");
    }
    // Decoding the path replaces 0xff with U+FFFD, which cannot be turned back, so the "lost" row
    // names a file that is not there although the real one is. The other rows keep the bytes in
    // the URL.
    const QUrl url = named == "lost" ? QUrl::fromLocalFile(QFile::decodeName(path)) : NativePath::url(path);
    const QList<Outcome> outcomes = AudioIntake::files({AudioIntake::itemFor(url)}, drop, true);
    if (!problem.isEmpty()) {
        QCOMPARE(outcomes, QList<Outcome>{Outcome::ofProblem(problem)});
        return;
    }
    // The copy takes a name that can be read.
    QCOMPARE(outcomes, QList<Outcome>{Outcome::ofFile(QUrl::fromLocalFile(drop + "/bad\uFFFD.wav"))});
    QCOMPARE(read(drop + "/bad\uFFFD.wav"), QByteArray("recording"));
}

// There is room when the volume has at least the copy's size and the spare together: for 5000
// bytes, 5000 plus the spare is enough and 4999 plus the spare is not.
void tst_AudioIntake::roomRule_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("room");
    const qint64 spare = AudioIntake::spareBytes;
    QTest::newRow("the copy and the spare") << qint64(5000) << 5000 + spare << true;
    QTest::newRow("one byte short") << qint64(5000) << 4999 + spare << false;
    QTest::newRow("an empty copy needs the spare too") << qint64(0) << spare - 1 << false;
    QTest::newRow("a large volume") << qint64(1) << (qint64(1) << 50) << true;
}

void tst_AudioIntake::roomRule()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, available);
    QFETCH(bool, room);
    QCOMPARE(AudioIntake::hasRoomFor(bytes, available), room);
}

// A file larger than the free space of the data folder's volume is refused before a byte is
// copied, with a message that says why, and leaves nothing in the drop folder. (The source is
// sparse, and the file-size limit keeps a copy that goes ahead from filling the disk.)
void tst_AudioIntake::copyTheVolumeCannotTakeIsRefused()
{
    QTemporaryDir dir;
    const QString drop = dir.path() + "/drop";
    QVERIFY(QDir().mkpath(drop));
    struct statvfs volume {};
    QCOMPARE(::statvfs(QFile::encodeName(drop).constData(), &volume), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Widening before
    // multiplying keeps a large volume from overflowing.
    const qint64 free = qint64(volume.f_bavail) * qint64(volume.f_frsize);
    const QString source = dir.path() + "/Huge.wav";
    QFile huge(source);
    // One GiB more than is free, so the file stays too large even if some space is released
    // meanwhile. Resizing writes no data, so it takes up almost no room.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(free + (qint64(1) << 30)));
    huge.close();

    // Writing past the file-size limit raises SIGXFSZ, which would end the process. Ignored, it
    // leaves the write to fail with an error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // 64 MiB, and only the soft limit, so that it can be raised again without privileges. It is
    // set after the resize above because the limit also applies to extending a file.
    small.rlim_cur = 64 << 20;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QList<Outcome> outcomes = AudioIntake::files({AudioIntake::itemFor(QUrl::fromLocalFile(source))}, drop, true);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and handler are put back before the outcomes are checked, since a failed check returns
    // at once and would leave both in force for later tests.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(outcomes, QList<Outcome>{Outcome::ofProblem(AudioIntake::notEnoughSpaceMessage())});
    QCOMPARE(entries(drop), QStringList());
}

void tst_AudioIntake::newFolderAndShareProblem()
{
    QTemporaryDir dir;
    const QString received = dir.path() + "/data/Received Files";
    // Asked before the folder exists. After newFolder has made it, along with its parents, the
    // same question below finds no problem.
    QCOMPARE(AudioIntake::shareProblem(received), AudioIntake::openWendlowFirstMessage());
    const QString drop = AudioIntake::newFolder(received);
    QCOMPARE(QFileInfo(drop).path(), received);
    // The drop's name is a UUID in capitals without braces.
    QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                .match(QFileInfo(drop).fileName())
                .hasMatch());
    QVERIFY(QFileInfo(drop).isDir());
    QVERIFY(QFileInfo(drop + "/" + AudioIntake::dropMarkerName).isFile());
    QCOMPARE(AudioIntake::shareProblem(received), std::nullopt);
    QVERIFY(AudioIntake::newFolder(received) != drop);
    // A file stands where the parent folder should be, so no drop can be made in it.
    QVERIFY_THROWS_EXCEPTION(std::system_error, AudioIntake::newFolder(write(dir.path() + "/file", "x")));
}

void tst_AudioIntake::shareProblem_data()
{
    QTest::addColumn<QString>("made"); // what stands at data/Received Files
    QTest::addColumn<QString>("problem"); // {received} and {data} for those folders' paths
    const QString openFirst = AudioIntake::openWendlowFirstMessage();
    QTest::newRow("nothing yet") << "nothing" << openFirst;
    QTest::newRow("a data folder without it") << "data folder" << openFirst;
    QTest::newRow("the folder") << "folder" << QString();
    QTest::newRow("a link to a folder") << "link to a folder" << QString();
    // The temporary directory is not known until the test runs, so the message holds placeholders
    // that the test fills in.
    QTest::newRow("a file in its place") << "file" << AudioIntake::folderTakenMessage("{received}");
    // The link leads nowhere, yet its name is taken, so this counts as an obstacle and not as a
    // folder still to be made.
    QTest::newRow("a link to nothing in its place") << "link to nothing" << AudioIntake::folderTakenMessage("{received}");
    // The message names the data folder, where the file actually stands, and not the folder below
    // it.
    QTest::newRow("a file where the data folder belongs") << "data file" << AudioIntake::folderTakenMessage("{data}");
}

// What the share program says before it copies anything: nothing when the folder is there, the
// folder that a file is in the way of, or else that Wendlow has not made it yet.
void tst_AudioIntake::shareProblem()
{
    QFETCH(QString, made);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString data = dir.path() + "/data";
    const QString received = data + "/Received Files";
    if (made == "data folder")
        QVERIFY(QDir().mkpath(data));
    if (made == "folder")
        QVERIFY(QDir().mkpath(received));
    if (made == "link to a folder")
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(dir.path() + "/elsewhere")
                && QFile::link(dir.path() + "/elsewhere", received));
    if (made == "link to nothing")
        QVERIFY(QDir().mkpath(data) && QFile::link(dir.path() + "/gone", received));
    if (made == "file")
        QVERIFY(!write(received, "x").isEmpty());
    if (made == "data file")
        QVERIFY(!write(data, "x").isEmpty());
    problem.replace("{received}", received).replace("{data}", data);
    // An empty column stands for no problem, which shareProblem reports as nullopt and not as an
    // empty string.
    QCOMPARE(AudioIntake::shareProblem(received), problem.isEmpty() ? std::nullopt : std::optional<QString>(problem));
}

void tst_AudioIntake::sweepRemovesOldUnusedFolders()
{
    QTemporaryDir dir;
    const QString received = dir.path() + "/Received Files";
    const QString outside = write(dir.path() + "/outside/keep.m4a", "mine");
    const QString old = AudioIntake::newFolder(received);
    write(old + "/a.m4a", "a");
    // A link inside a drop that will be swept: the link must go with its folder while the file it
    // leads to stays.
    QVERIFY(QFile::link(dir.path() + "/outside", old + "/link to outside"));
    const QString queued = AudioIntake::newFolder(received);
    const QString queuedFile = write(queued + "/b.m4a", "b");
    write(received + "/.hidden", "h");
    QVERIFY(QFile::link(dir.path() + "/outside", received + "/loose link"));
    // Two drops, the hidden file and the loose link.
    QCOMPARE(entries(received).size(), 4);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The queue names its file through another path to the same folder.
    QVERIFY(QFile::link(received, dir.path() + "/alias"));
    // The path differs from the real one as text, so a plain comparison of URLs would miss the
    // match and the queued file would be swept away.
    const QSet<QUrl> keeping{QUrl::fromLocalFile(dir.path() + "/alias/" + QFileInfo(queued).fileName() + "/b.m4a")};

    // The time is passed in, so the test need not wait: at 23 hours the drops are too young to go,
    // and at 25 hours they are old enough.
    AudioIntake::sweep(received, AudioIntake::sweepAge, keeping, now.addSecs(23 * 3600));
    QCOMPARE(entries(received).size(), 4);

    // Only the per-drop folders it made go; what else stands there is not its own.
    AudioIntake::sweep(received, AudioIntake::sweepAge, keeping, now.addSecs(25 * 3600));
    const QStringList others{".hidden", "loose link"};
    // Sorted by character code, the dot comes before the digits and capitals of the drop's name,
    // and small letters come last.
    QCOMPARE(entries(received), (QStringList{".hidden", QFileInfo(queued).fileName(), "loose link"}));
    QCOMPARE(read(queuedFile), QByteArray("b"));
    QCOMPARE(read(outside), QByteArray("mine"));

    // Once the file has left the queue, its folder goes too.
    AudioIntake::sweep(received, AudioIntake::sweepAge, {}, now.addSecs(25 * 3600));
    QCOMPARE(entries(received), others);
    QCOMPARE(read(outside), QByteArray("mine"));

    // A missing folder is no failure.
    AudioIntake::sweep(dir.path() + "/nowhere", AudioIntake::sweepAge, {}, now);
}

void tst_AudioIntake::sweepTakesTheNewerDate()
{
    QTemporaryDir dir;
    const QString received = dir.path() + "/Received Files";
    const QString drop = AudioIntake::newFolder(received);
    backdate(drop, 3 * 86400); // as a copy that kept its source's dates would be
    const FileDates dates = FileDates::of(drop);
    QVERIFY(dates.modified);
    // Makes sure the backdating took hold, as the sweep below would otherwise prove nothing.
    QVERIFY(dates.modified->secsTo(QDateTime::currentDateTimeUtc()) > 2 * 86400);

    // One hour on, the drop is an hour old by its creation date and over three days old by its
    // modification date. The newer date decides, so it stays.
    AudioIntake::sweep(received, AudioIntake::sweepAge, {}, QDateTime::currentDateTimeUtc().addSecs(3600));
    // Some file systems record no creation date. Then only the old modification date is left, and
    // the drop goes.
    if (dates.created) // born just now: not yet a day old
        QCOMPARE(entries(received).size(), 1);
    else
        QCOMPARE(entries(received).size(), 0);
}

// A drop whose marker cannot be written (a full disk) is not left behind: unmarked, no sweep
// would ever take it.
void tst_AudioIntake::aDropThatCannotBeMarkedIsNotLeft()
{
    SmallVolume volume;
    if (!volume.isMounted())
        QSKIP(qPrintable(volume.whyNot()));
    const QString received = volume.path() + "/Received Files";
    // Made before the volume is filled, so that what fails is the making of the drop and not of
    // its parent.
    QVERIFY(QDir().mkpath(received));
    QVERIFY(volume.fill());
    QVERIFY_THROWS_EXCEPTION(std::system_error, AudioIntake::newFolder(received));
    // Only the marker's own name is left out of the listing, so a drop folder left behind would
    // show here.
    QCOMPARE(entries(received), QStringList());
}

WENDLOW_TEST_MAIN(tst_AudioIntake)
#include "tst_AudioIntake.moc"
