// How a command line's file names become the addresses every route hands over (the first launch,
// a second copy and the share program share the one rule), and what the notice of a hand-over
// beyond the bound says it took.
#include "Shell/KeptFiles.h"
#include "Shell/SingleInstance.h"
#include "TestEnvironment.h"
#include "Utils/NativePath.h"

#include <QApplication>
#include <QTest>

// Checks three rules from tables: which queued files outlive a quit, how the bytes of a path
// become a file address, and how the notice of left-out files is worded. Kept files travel from
// KeptFiles::unfinished through keep to take, and each row leaves that store empty for the next.
// Addresses are checked twice, as NativePath builds them and as SingleInstance lists them.
class TestHandOverRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which of the queue's files a quit keeps for the next launch.
    void theQuitKeepsWhatIsStillToBeWorked_data()
    {
        using State = FileTranscriptionQueue::State;
        // The state travels as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("awaitsModel");
        QTest::addColumn<bool>("kept");
        QTest::newRow("waiting") << int(State::waiting) << false << true;
        QTest::newRow("being read") << int(State::reading) << false << true;
        QTest::newRow("being transcribed") << int(State::transcribing) << false << true;
        // Of the two failed rows only this one is kept: awaitsModel, not the state alone, decides.
        QTest::newRow("failed for want of the speech model") << int(State::failed) << true << true;
        QTest::newRow("failed") << int(State::failed) << false << false;
        QTest::newRow("done") << int(State::done) << false << false;
    }

    void theQuitKeepsWhatIsStillToBeWorked()
    {
        QFETCH(int, state);
        QFETCH(bool, awaitsModel);
        QFETCH(bool, kept);
        FileTranscriptionQueue::Item item;
        item.url = QUrl::fromLocalFile(QStringLiteral("/tmp/received/talk.wav"));
        item.state.value = FileTranscriptionQueue::State::Case(state);
        item.state.awaitsModel = awaitsModel;
        const QList<QUrl> files = KeptFiles::unfinished({item});
        QCOMPARE(files, kept ? QList<QUrl>{item.url} : QList<QUrl>());

        // What one run keeps the next takes once, in its order and within the bound.
        KeptFiles::keep(files + QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a #1.wav"))});
        const QList<QUrl> taken = KeptFiles::take(1);
        QCOMPARE(taken, QList<QUrl>{kept ? item.url : QUrl::fromLocalFile(QStringLiteral("/tmp/a #1.wav"))});
        QCOMPARE(KeptFiles::take(10), QList<QUrl>());
    }

    void fileAddresses_data()
    {
        // Paths are bytes, not text, because file names on Linux need not be valid UTF-8.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("folder"); // the current folder; empty when it cannot be read
        QTest::addColumn<QString>("address");   // empty: none
        QTest::newRow("relative, from the root") << QByteArray("tmp/x/talk.wav") << QByteArray("/")
                                                 << "file:///tmp/x/talk.wav";
        QTest::newRow("relative") << QByteArray("talk.wav") << QByteArray("/home/u") << "file:///home/u/talk.wav";
        QTest::newRow("a folder that ends in a slash")
            << QByteArray("talk.wav") << QByteArray("/home/u/") << "file:///home/u/talk.wav";
        QTest::newRow("dot segments") << QByteArray("../b/./talk.wav") << QByteArray("/home/u/a")
                                      << "file:///home/u/b/talk.wav";
        QTest::newRow("doubled slashes")
            << QByteArray("x//talk.wav") << QByteArray("/home/u") << "file:///home/u/x/talk.wav";
        // Left as it is, the double slash could make "tmp" read as a host name; the host check in
        // the test guards against that too.
        QTest::newRow("absolute, doubled at the start") << QByteArray("//tmp/talk.wav") << QByteArray("/home/u")
                                                        << "file:///tmp/talk.wav";
        QTest::newRow("absolute, without a current folder") << QByteArray("/tmp/talk.wav") << QByteArray()
                                                            << "file:///tmp/talk.wav";
        // The byte 0xff is no valid UTF-8 and must survive as %FF; decoding the name to text first
        // would lose it.
        QTest::newRow("not UTF-8, from the root") << QByteArray("bad\xff.wav") << QByteArray("/") << "file:///bad%FF.wav";
        // Unescaped, # would start a fragment and ? a query, cutting the name short, and % would
        // start an escape.
        QTest::newRow("signs an address reads") << QByteArray("a #1 50%?.wav") << QByteArray("/tmp")
                                                << "file:///tmp/a%20%231%2050%25%3F.wav";
        // With no folder to start from, a relative name gets no address, while the absolute one
        // above needs none.
        QTest::newRow("relative, without a current folder") << QByteArray("talk.wav") << QByteArray() << QString();
        QTest::newRow("an empty name") << QByteArray() << QByteArray("/home/u") << QString();
    }

    void fileAddresses()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, folder);
        QFETCH(QString, address);
        const QUrl url = NativePath::fileUrl(path, folder);
        QCOMPARE(url.toString(QUrl::FullyEncoded), address);
        // Rows without an address yield an empty URL, which is no local file, so these checks
        // apply to the others only.
        if (!address.isEmpty()) {
            QVERIFY(url.isLocalFile());
            QCOMPARE(url.host(), QString());
        }
        // A name without an address is left out of the list and does not become an empty entry.
        QCOMPARE(SingleInstance::fileUris({path}, folder), address.isEmpty() ? QStringList() : QStringList{address});
    }

    // The notice counts the files taken, which is fewer than the bound when some of the first
    // addresses were not files.
    void leftOutNotice_data()
    {
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<QString>("text");
        QTest::newRow("the bound taken")
            << 10000 << 1 << "Wendlow took 10000 files and left out 1 more. Open the rest in groups of 10000 or fewer.";
        // Of the first 10000 addresses one was no file, so 9999 were taken. The advice still names
        // the bound, 10000, and not the number taken.
        QTest::newRow("an address that was no file")
            << 9999 << 190000
            << "Wendlow took 9999 files and left out 190000 more. Open the rest in groups of 10000 or fewer.";
        // A single file takes the singular "file".
        QTest::newRow("one file")
            << 1 << 2 << "Wendlow took 1 file and left out 2 more. Open the rest in groups of 10000 or fewer.";
    }

    void leftOutNotice()
    {
        QFETCH(int, taken);
        QFETCH(int, leftOut);
        QFETCH(QString, text);
        QCOMPARE(SingleInstance::leftOutMessage(taken, leftOut), text);
    }
};

WENDLOW_TEST_MAIN_WITH(TestHandOverRules, QApplication)
#include "tst_HandOverRules.moc"
