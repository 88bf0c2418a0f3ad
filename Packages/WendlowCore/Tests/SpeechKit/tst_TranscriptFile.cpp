/*
 * Checks how a transcript gets its name, its bytes and its place on disk. write() puts the text at
 * a given path and may replace an ordinary file there, while writeNew() replaces nothing: it takes
 * the next free numbered name in a folder and returns the URL it used, or an empty one on failure.
 * Both end the text with one line feed and can give their reason in an error string. The harder
 * tests put something in the way, such as a missing folder, a FIFO, a full disk, a link or other
 * writers, and then look at what is left in the folder.
 */
#include "SmallVolume.h"
#include "SpeechKit/TranscriptFile.h"
#include "StickyFolder.h"
#include "TestEnvironment.h"
#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <sys/stat.h>

class tst_TranscriptFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suggestedName_data();
    void suggestedName();
    void uniqueURL();
    void writeEndsWithOneLineFeed_data();
    void writeEndsWithOneLineFeed();
    void writeReplacesAtomically();
    void writeFailsWithoutLeavingAFile();
    void writeOnAFullDiskKeepsTheOldFile();
    void writeNeverThroughALink_data();
    void writeNeverThroughALink();
    void writeNewNeverReplaces();
    void writeNewUnderARace();
    void writeNewFollowsTheMask_data();
    void writeNewFollowsTheMask();
    void combined();

private:
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

void tst_TranscriptFile::suggestedName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("m4a") << "/a/Interview.m4a" << "Interview.txt";
    // Only the last extension is replaced, so ".final" stays part of the name.
    QTest::newRow("two extensions") << "/a/Interview.final.m4a" << "Interview.final.txt";
    QTest::newRow("no extension") << "/a/memo" << "memo.txt";
    QTest::newRow("spaces and accents") << "/a/Réunion du lundi.mp3" << "Réunion du lundi.txt";
}

void tst_TranscriptFile::suggestedName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QCOMPARE(TranscriptFile::suggestedName(QUrl::fromLocalFile(source)), name);
}

void tst_TranscriptFile::uniqueURL()
{
    // The names live in a set and the check is passed in, so this part needs no disk.
    QSet<QString> present{"/f/Notes.txt", "/f/Notes 2.txt", "/f/memo", "/f/memo 2"};
    const auto exists = [&](const QString &path) { return present.contains(path); };
    const QUrl folder = QUrl::fromLocalFile("/f");
    QCOMPARE(TranscriptFile::uniqueURL(folder, "Free.txt", exists).toLocalFile(), "/f/Free.txt");
    // Counting starts at 2 and the number goes before the extension. Notes.txt and Notes 2.txt are
    // taken, so 3 is the first free one.
    QCOMPARE(TranscriptFile::uniqueURL(folder, "Notes.txt", exists).toLocalFile(), "/f/Notes 3.txt");
    QCOMPARE(TranscriptFile::uniqueURL(folder, "memo", exists).toLocalFile(), "/f/memo 3");

    // Asking the disk: a dangling link takes its name too.
    QTemporaryDir dir;
    // QFile::exists() follows a link and says no when its target is missing, so the name would
    // look free although the folder already has an entry for it.
    QFile::link(dir.path() + "/nowhere", dir.path() + "/Talk.txt");
    QCOMPARE(TranscriptFile::uniqueURL(QUrl::fromLocalFile(dir.path()), "Talk.txt").fileName(),
             "Talk 2.txt");
}

void tst_TranscriptFile::writeEndsWithOneLineFeed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "Hello there." << QByteArray("Hello there.\n");
    QTest::newRow("already ends with one") << "Hello.\n" << QByteArray("Hello.\n");
    // Empty text still gives a file with one line feed, not a file of zero bytes.
    QTest::newRow("empty") << "" << QByteArray("\n");
    // The literal is split after \x9f because a hex escape takes in every hex digit that follows,
    // and the "e" is one.
    QTest::newRow("not ASCII, no byte-order mark") << "Grüße – ok" << QByteArray("Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 ok\n");
}

void tst_TranscriptFile::writeEndsWithOneLineFeed()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.path() + "/out.txt";
    QString error;
    QVERIFY2(TranscriptFile::write(text, QUrl::fromLocalFile(path), &error), qPrintable(error));
    QCOMPARE(read(path), bytes);
    // The same text through the other way of writing must give the same bytes.
    const QUrl written = TranscriptFile::writeNew(text, QUrl::fromLocalFile(dir.path()), "new.txt", &error);
    QCOMPARE(read(written.toLocalFile()), bytes);
}

void tst_TranscriptFile::writeReplacesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/out.txt";
    QVERIFY(TranscriptFile::write("old", QUrl::fromLocalFile(path)));
    QVERIFY(TranscriptFile::write("new", QUrl::fromLocalFile(path)));
    QCOMPARE(read(path), QByteArray("new\n"));
    // Hidden entries are listed too, so a temporary file left beside the target would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"out.txt"});
}

void tst_TranscriptFile::writeFailsWithoutLeavingAFile()
{
    QTemporaryDir dir;
    QString error;
    // The missing folder is not created on the way: the folder is still empty at the end of these
    // two attempts.
    QVERIFY(!TranscriptFile::write("text", QUrl::fromLocalFile(dir.path() + "/missing/out.txt"), &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(TranscriptFile::writeNew("text", QUrl::fromLocalFile(dir.path() + "/missing"), "a.txt", &error)
                .isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // A FIFO at the destination stays a FIFO.
    const QString fifo = dir.path() + "/pipe.txt";
    // Opening a FIFO for writing waits for a reader, and renaming a file over it would destroy it.
    // write() has to refuse it before it does either.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!TranscriptFile::write("text", QUrl::fromLocalFile(fifo), &error));
    QCOMPARE(error, WholeFile::notAFileText("pipe.txt"));
    struct stat info {};
    // lstat() looks at the entry itself and does not follow links.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void tst_TranscriptFile::writeOnAFullDiskKeepsTheOldFile()
{
    SmallVolume volume;
    if (!volume.isMounted())
        QSKIP(qPrintable(volume.whyNot()));
    const QString path = volume.path() + "/out.txt";
    QVERIFY(TranscriptFile::write("the text saved before", QUrl::fromLocalFile(path)));
    // The disk is filled only after the first save, so there is an old text to protect.
    QVERIFY(volume.fill());
    QString error;
    QVERIFY(!TranscriptFile::write("a longer text that no longer fits", QUrl::fromLocalFile(path), &error));
    // The error is the system's own text for a full disk.
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(read(path), QByteArray("the text saved before\n"));
    QCOMPARE(QDir(volume.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"out.txt"});
}

void tst_TranscriptFile::writeNeverThroughALink_data()
{
    QTest::addColumn<StickyFolder::Item>("item");
    // StickyFolder supplies the kinds of item, so each one it lists becomes a row here.
    for (const auto &[name, item] : StickyFolder::rows())
        QTest::newRow(qPrintable(name)) << item;
}

// The name the user chose is written itself: a link another user left there is refused and
// stays, and what it points to stays as it was.
void tst_TranscriptFile::writeNeverThroughALink()
{
    QFETCH(StickyFolder::Item, item);
    const StickyFolder folder(item, "Interview.txt");
    QVERIFY(folder.isReady());
    QString error;
    const bool written = TranscriptFile::write("the transcript", QUrl::fromLocalFile(folder.itemPath()), &error);
    // Checked before the outcome, because nothing may have been disturbed whether the write was
    // refused or not.
    QVERIFY2(folder.changes().isEmpty(), qPrintable(folder.changes().join("; ")));
    if (folder.isLink()) {
        QVERIFY(!written);
        QCOMPARE(error, WholeFile::linkRefusedText("Interview.txt"));
    } else {
        // What is not a link is written as usual, so a blanket refusal would fail here.
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(read(folder.itemPath()), QByteArray("the transcript\n"));
    }
}

void tst_TranscriptFile::writeNewNeverReplaces()
{
    QTemporaryDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    QVERIFY(TranscriptFile::write("mine", QUrl::fromLocalFile(dir.path() + "/Talk.txt")));
    QCOMPARE(TranscriptFile::writeNew("first", folder, "Talk.txt").fileName(), "Talk 2.txt");
    QCOMPARE(TranscriptFile::writeNew("second", folder, "Talk.txt").fileName(), "Talk 3.txt");
    QCOMPARE(TranscriptFile::writeNew("bare", folder, "memo").fileName(), "memo");
    QCOMPARE(TranscriptFile::writeNew("bare again", folder, "memo").fileName(), "memo 2");
    QCOMPARE(read(dir.path() + "/Talk.txt"), QByteArray("mine\n"));
    QCOMPARE(read(dir.path() + "/Talk 3.txt"), QByteArray("second\n"));
    // Five entries: Talk, Talk 2, Talk 3, memo and memo 2. A temporary file left behind would make
    // six.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

// A new file gets the mode any program of the user would give it, as write() does.
void tst_TranscriptFile::writeNewFollowsTheMask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // A new file starts from 0666 and loses the bits of the mask: without 022 it is 0644, without
    // 077 it is 0600, and without 002 it is 0664.
    QTest::newRow("022") << 0022 << 0644;
    QTest::newRow("077") << 0077 << 0600;
    QTest::newRow("002") << 0002 << 0664;
}

void tst_TranscriptFile::writeNewFollowsTheMask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    // The mask belongs to the whole process. It is put back before the first check, because a
    // check that fails returns at once and would leave the changed mask to later tests.
    const mode_t before = ::umask(mode_t(mask));
    const QUrl fresh = TranscriptFile::writeNew("text", QUrl::fromLocalFile(dir.path()), "Talk.txt");
    const bool replaced = TranscriptFile::write("text", QUrl::fromLocalFile(dir.path() + "/Other.txt"));
    ::umask(before);
    QVERIFY(fresh.isValid() && replaced);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(fresh.toLocalFile()).constData(), &info), 0);
    // The mask 0777 drops the file type bits and keeps the permissions.
    QCOMPARE(int(info.st_mode & 0777), mode);
    QCOMPARE(::stat(QFile::encodeName(dir.path() + "/Other.txt").constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
}

void tst_TranscriptFile::writeNewUnderARace()
{
    QTemporaryDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    QList<int> writers(16);
    std::iota(writers.begin(), writers.end(), 0);
    // The writers run on the global thread pool, and the call returns when all of them are done.
    // How many run at the same time depends on the machine.
    const QList<QUrl> written = QtConcurrent::blockingMapped(writers, [&](int writer) {
        return TranscriptFile::writeNew(QString("writer %1").arg(writer).repeated(1000), folder, "Race.txt");
    });
    QSet<QString> names;
    for (const QUrl &url : written)
        names.insert(url.fileName());
    QCOMPARE(names.size(), 16);
    // With 16 different names, Race.txt and the numbers 2 to 16 use them up exactly, so no number
    // was skipped.
    QVERIFY(names.contains("Race.txt") && names.contains("Race 16.txt"));
    QSet<QByteArray> contents;
    for (const QUrl &url : written)
        contents.insert(read(url.toLocalFile()));
    // Every writer's text is different, so 16 different contents mean that none was overwritten.
    QCOMPARE(contents.size(), 16);
    // The shortest text is "writer 0" a thousand times, 8000 characters, and the line feed makes
    // it 8001 bytes. A file cut short would fall below that.
    for (const QByteArray &bytes : std::as_const(contents))
        QVERIFY(bytes.startsWith("writer ") && bytes.endsWith("\n") && bytes.size() > 8000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 16);
}

void tst_TranscriptFile::combined()
{
    using Entry = TranscriptFile::Entry;
    QCOMPARE(TranscriptFile::combined({}), QString());
    // A single transcript stands alone, without its file name above it.
    QCOMPARE(TranscriptFile::combined({Entry{"a.m4a", "Alpha."}}), QString("Alpha."));
    // With several, each text follows its file name and a blank line, and two blank lines part the
    // entries. No line feed is added at the end, as writing the file does that.
    QCOMPARE(TranscriptFile::combined({Entry{"a.m4a", "Alpha."}, Entry{"b.mp3", "Beta."}}),
             QString("a.m4a\n\nAlpha.\n\n\nb.mp3\n\nBeta."));
}

WENDLOW_TEST_MAIN(tst_TranscriptFile)
#include "tst_TranscriptFile.moc"
