/*
 * Checks how DropPasteboard::read treats a QMimeData: its return value says whether the drop was
 * taken, one callback supplies a folder for raw bytes, and the other receives the outcomes. Each
 * test hands read the two callbacks of a local Drop, which record the calls, and then compares the
 * records. Outcomes for file URLs are checked straight after the call, while those for raw data
 * are awaited with the event loop running.
 */
#include "IntakeKit/DropPasteboard.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

using AudioIntake::Outcome;

namespace {

// Records what a read delivers and how often it asked for a folder.
struct Drop
{
    explicit Drop(const QString &folder = {}) : folder(folder) {}

    QString folder;
    int inboxCalls = 0;
    bool inboxFails = false;
    QList<Outcome> delivered;
    bool offMainThread = false;

    DropPasteboard::Inbox inbox()
    {
        // Captures this, as deliver() does, so the Drop must stay alive and in place until the
        // last callback has run.
        return [this] {
            // Counted before the throw, so a failed request counts too.
            ++inboxCalls;
            if (inboxFails)
                throw std::runtime_error("no folder");
            QDir().mkpath(folder);
            return folder;
        };
    }
    DropPasteboard::Deliver deliver()
    {
        return [this](const Outcome &outcome) {
            // Accumulates with |=, so a later delivery on the main thread can't hide an earlier
            // one elsewhere.
            offMainThread |= QThread::currentThread() != qApp->thread();
            delivered.append(outcome);
        };
    }
};

} // namespace

class tst_DropPasteboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileUrlsAreDeliveredAtOnce();
    void remoteLinksAreNotTaken();
    void audioDataIsWrittenIntoTheDropFolder();
    void failures_data();
    void failures();
    void otherDropsAreNotAudio();
};

void tst_DropPasteboard::fileUrlsAreDeliveredAtOnce()
{
    QTemporaryDir dir;
    Drop drop(dir.path() + "/drop");
    QMimeData mime;
    const QUrl a = QUrl::fromLocalFile("/music/a.m4a");
    const QUrl b = QUrl::fromLocalFile("/music/b b.mov");
    // The web link comes first and audio bytes are added below; neither may show up among the
    // outcomes, which keep the order a, b.
    mime.setUrls({QUrl("https://example.com/c.mp3"), a, b});
    mime.setData("audio/mp4", "data that is ignored");
    QVERIFY(DropPasteboard::read(&mime, drop.inbox(), drop.deliver()));
    QCOMPARE(drop.delivered, (QList<Outcome>{Outcome::ofFile(a), Outcome::ofFile(b)}));
    QCOMPARE(drop.inboxCalls, 0);
}

void tst_DropPasteboard::remoteLinksAreNotTaken()
{
    Drop drop;
    QMimeData mime;
    mime.setUrls({QUrl("https://example.com/talk.mp3")});
    mime.setText("https://example.com/talk.mp3");
    QVERIFY(!DropPasteboard::read(&mime, drop.inbox(), drop.deliver()));
    // Gives a late, unwanted delivery time to arrive; an immediate check could miss it.
    QTest::qWait(50);
    QVERIFY(drop.delivered.isEmpty());
    QCOMPARE(drop.inboxCalls, 0);
}

void tst_DropPasteboard::audioDataIsWrittenIntoTheDropFolder()
{
    QTemporaryDir dir;
    Drop drop(dir.path() + "/drop");
    QMimeData mime;
    mime.setText("Voice memo");
    mime.setData("video/quicktime", "movie bytes");
    QVERIFY(DropPasteboard::read(&mime, drop.inbox(), drop.deliver()));
    // No wait here: the folder must have been requested before read returns.
    QCOMPARE(drop.inboxCalls, 1);
    QTRY_COMPARE(drop.delivered.size(), 1);
    // The type video/quicktime gives the .mov ending, and the text "Voice memo" has no part in the
    // name.
    const QString path = drop.folder + "/Recording.mov";
    QCOMPARE(drop.delivered.first(), Outcome::ofFile(QUrl::fromLocalFile(path)));
    QVERIFY(!drop.offMainThread);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("movie bytes"));
}

void tst_DropPasteboard::failures_data()
{
    QTest::addColumn<bool>("inboxFails");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("no folder") << true << QByteArray("bytes");
    QTest::newRow("no data") << false << QByteArray();
}

void tst_DropPasteboard::failures()
{
    QFETCH(bool, inboxFails);
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    Drop drop(dir.path() + "/drop");
    drop.inboxFails = inboxFails;
    QMimeData mime;
    mime.setData("audio/mpeg", data);
    // Still true: a failure is reported through the outcome, not the return value.
    QVERIFY(DropPasteboard::read(&mime, drop.inbox(), drop.deliver()));
    QTRY_COMPARE(drop.delivered.size(), 1);
    QCOMPARE(drop.delivered.first(), Outcome::ofProblem(AudioIntake::couldNotGetMessage()));
    // Catches a second outcome for the same failure.
    QTest::qWait(50);
    QCOMPARE(drop.delivered.size(), 1);
}

void tst_DropPasteboard::otherDropsAreNotAudio()
{
    QTemporaryDir dir;
    Drop drop(dir.path() + "/drop");
    QMimeData mime;
    mime.setText("just words");
    mime.setData("image/png", "png");
    QVERIFY(!DropPasteboard::read(&mime, drop.inbox(), drop.deliver()));
    QCOMPARE(AudioIntake::files(DropPasteboard::items(&mime), drop.folder, false),
             QList<Outcome>{Outcome::ofProblem(AudioIntake::notAudioMessage())});
}

WENDLOW_TEST_MAIN(tst_DropPasteboard)
#include "tst_DropPasteboard.moc"
