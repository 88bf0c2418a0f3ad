/*
 * Runs the transcription queue on real audio files made in a temporary folder, mostly with a fake
 * speech step in place of the engine. A file handed to add becomes a waiting item, is read and
 * decoded, goes to the speech step, and ends as done or failed; the tests watch this through
 * items, isWorking and the itemsChanged signal. Holding the fake's answers freezes the queue in
 * the middle of a file, so that removing, cancelling and clearing can be tried at a known point.
 * The last test replaces the fake with the real engine on a tiny model.
 */
#include "FileFixtures.h"
#include "Fixtures/TinyModels.h"
#include "SpeechKit/AudioFileReader.h"
#include "SpeechKit/FFmpegAudioDecoder.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/SpeechError.h"
#include "SpeechKit/Transcriber.h"
#include "TestEnvironment.h"
#include "Utils/FileAudioError.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace FileFixtures;
using Queue = FileTranscriptionQueue;
using State = FileTranscriptionQueue::State;

namespace {

// In milliseconds. It is an upper limit for the waits, which return as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int timeout = 60000;

// A speech step that answers with the length it heard in whole seconds ("2 s"), or as told;
// while held it keeps every answer until released.
class FakeSpeech
{
public:
    enum Answer { seconds, blank, throwError, cancel, pieceNumbers, modelMissing, downloadFailed,
                  notTranscribed };

    Answer answer = seconds;
    // Read at each call, so a test may switch it between files. Clearing it does not answer the
    // calls already kept; release does that.
    bool held = false;
    int failuresLeft = 0; // the first calls fail with an error
    // The number of samples in each call, in call order. It is filled when a call arrives, even if
    // the answer is held, so its size is the number of calls made so far.
    QList<std::size_t> heard;

    // The returned function keeps a pointer to this object. The tests declare the fake before the
    // queue, so the queue is destroyed first and cannot call into a fake that is gone.
    Queue::Speech step()
    {
        return [this](const Recording &audio) {
            // Comes before textFor, which uses the size of this list as the piece number: the
            // first call must give p1, not p0.
            heard.append(audio.samples.size());
            // QPromise can only be moved, while std::function needs something it can copy, so the
            // promise is shared. This also keeps it alive while its answer waits in m_pending.
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            QFuture<QString> future = promise->future();
            const QString text = textFor(audio);
            // The text and the kind of answer are fixed when the call arrives, so changing answer
            // later does not alter a held one. With failuresLeft at 1, the first call sees 1 and
            // fails, leaving 0; the second sees 0 and uses answer. The counter then goes on below
            // zero, which does no harm.
            const Answer now = failuresLeft-- > 0 ? throwError : answer;
            auto settle = [promise, text, now] {
                if (now == throwError)
                    promise->setException(std::make_exception_ptr(std::runtime_error("engine")));
                else if (now == modelMissing)
                    promise->setException(SpeechFailure(SpeechError::modelNotDownloaded));
                else if (now == downloadFailed)
                    promise->setException(SpeechFailure(SpeechError::downloadFailed));
                else if (now == notTranscribed)
                    promise->setException(SpeechFailure(SpeechError::transcriptionFailed));
                else if (now == cancel)
                    promise->future().cancel();
                else
                    promise->addResult(text);
                // Ends the future in all branches, also after an exception or a cancel. Without
                // it, destroying the promise would cancel the future, and a text already added
                // would look like a stopped file.
                promise->finish();
            };
            if (held)
                m_pending.append(settle);
            else
                settle();
            return future;
        };
    }

    int pending() const { return int(m_pending.size()); }
    // The list is emptied before any answer is given. An answer can lead the queue to make its
    // next call, and if that call is held it is appended to m_pending, which must not be the list
    // being walked. Such a call needs a release of its own.
    void release()
    {
        const auto pending = std::exchange(m_pending, {});
        for (const auto &settle : pending)
            settle();
    }

private:
    // The seconds are rounded, so a compressed file that decodes slightly longer than 2 s still
    // answers "2 s". The blank answer is whitespace and not an empty string, and the piece numbers
    // have spaces around them, so the tests also see how the queue trims.
    QString textFor(const Recording &audio) const
    {
        if (answer == blank)
            return QStringLiteral("  \n ");
        if (answer == pieceNumbers)
            return QStringLiteral(" p%1 ").arg(heard.size());
        return QStringLiteral("%1 s").arg(qRound(audio.duration()));
    }

    QList<std::function<void()>> m_pending;
};

} // namespace

class tst_FileTranscriptionQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void transcribesInOrder();
    void failureMessages_data();
    void failureMessages();
    void removingTheRunningFile();
    void removingAWaitingFile();
    void cancelAllKeepsFinished();
    void clearRemovesOnlyFinished();
    void retry();
    void filesInUse();
    void aLargeHandOverIsOneChange();
    void longFilesComeInPieces();
    void realTranscriberOnATinyModel();

private:
    QUrl file(const QString &path) const { return QUrl::fromLocalFile(path); }
    const Queue::Item &itemAt(const Queue &queue, int index) const { return queue.items().at(index); }
    // True once no item is waiting or running, whether the items ended as done or failed, so a
    // test must still check the state it expects.
    static bool allFinished(const Queue &queue)
    {
        return !queue.isWorking();
    }

    QTemporaryDir m_dir;
    // The three differ in length as well as format, so an answer such as "3 s" tells which file
    // was heard.
    QUrl m_one, m_two, m_three;
};

// QTest calls this once before the other slots, so the three recordings exist when
// failureMessages_data puts m_one into its rows.
void tst_FileTranscriptionQueue::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_one = file(tone(m_dir.path(), "one.wav", 1.0));
    m_two = file(tone(m_dir.path(), "two.m4a", 2.0));
    m_three = file(tone(m_dir.path(), "three.mp3", 3.0));
}

void tst_FileTranscriptionQueue::transcribesInOrder()
{
    FakeSpeech speech;
    // The second argument works on the text after speech. It adds two spaces at the end, and the
    // expected "2 S" has none, so the queue must trim what this step returns too.
    Queue queue(speech.step(), [](const QString &text) { return QtFuture::makeReadyFuture(text.toUpper() + "  "); });
    QSignalSpy changes(&queue, &Queue::itemsChanged);

    // The same file twice makes two items with ids of their own, and both are transcribed.
    queue.add({m_two, m_one, m_two});
    QCOMPARE(changes.count(), 1); // one change for the whole hand-over
    QCOMPARE(queue.items().size(), 3);
    QVERIFY(queue.items().at(0).id != queue.items().at(2).id);
    // No file has been started when add returns; the work begins once the event loop runs, in the
    // waiting macro below.
    QCOMPARE(itemAt(queue, 0).state.value, State::waiting);
    QVERIFY(!itemAt(queue, 0).startedAt);
    QVERIFY(queue.isWorking());

    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, "2 S"}));
    QCOMPARE(itemAt(queue, 1).state, (State{State::done, "1 S"}));
    QCOMPARE(itemAt(queue, 2).state, (State{State::done, "2 S"}));
    QCOMPARE(itemAt(queue, 1).name(), QStringLiteral("one.wav"));
    QVERIFY(itemAt(queue, 1).startedAt);
    QVERIFY(std::abs(*itemAt(queue, 1).audioSeconds - 1.0) < 0.01);
    // A wider margin than for the wav: AAC encoding can pad the sound, so the decoded length need
    // not be exactly 2 s.
    QVERIFY(std::abs(*itemAt(queue, 0).audioSeconds - 2.0) < 0.1);
    QCOMPARE(speech.heard.size(), 3);
    // The second call is one.wav: 1 s at 16000 samples a second, which is the rate the speech step
    // receives.
    QVERIFY(speech.heard.at(1) == 16000);
}

void tst_FileTranscriptionQueue::failureMessages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    // Whether Try Again can help: not for a file of a kind that is refused, nor one that is gone.
    QTest::addColumn<bool>("retryable");
    const QString dir = m_dir.path();
    // Takes the wording from FileAudioError, so these rows check which error is reported and do
    // not break when its text changes.
    const auto fileMessage = [](FileAudioError::Case error) { return FileAudioError(error).message(); };
    QTest::newRow("text named mp3") << writeText(dir, "letter.mp3", QByteArray(3000, 'a'))
                                    << int(FakeSpeech::seconds) << fileMessage(FileAudioError::unreadable) << true;
    QTest::newRow("video without sound") << silentVideo(dir, "silent.mp4") << int(FakeSpeech::seconds)
                                         << fileMessage(FileAudioError::noAudioTrack) << true;
    QTest::newRow("too short") << exactWav(dir, "short.wav", 1599) << int(FakeSpeech::seconds)
                               << fileMessage(FileAudioError::empty) << true;
    QTest::newRow("not audio") << writeText(dir, "notes.txt", "hello") << int(FakeSpeech::seconds)
                               << fileMessage(FileAudioError::notAudio) << false;
    // The folder Talks.wav has the ending of a recording, so the queue has to recognise a folder
    // before it goes by the name.
    QDir(dir).mkpath("Music/inside");
    QDir(dir).mkpath("Talks.wav");
    QTest::newRow("a folder") << dir + "/Music" << int(FakeSpeech::seconds) << Queue::folderMessage() << false;
    QTest::newRow("a folder named like a recording") << dir + "/Talks.wav" << int(FakeSpeech::seconds)
                                                     << Queue::folderMessage() << false;
    QTest::newRow("no such file") << dir + "/no/such/file.wav" << int(FakeSpeech::seconds)
                                  << fileMessage(FileAudioError::missing) << false;
    // writeText gives back the path of the file it wrote, so this path lies below a plain file and
    // cannot exist. It has to be reported as missing, like the row before.
    QTest::newRow("a file where a folder should be") << writeText(dir, "plain", "x") + "/file.wav"
                                                     << int(FakeSpeech::seconds) << fileMessage(FileAudioError::missing)
                                                     << false;
    QTest::newRow("speech fails") << m_one.toLocalFile() << int(FakeSpeech::throwError)
                                  << "Something went wrong with this file. Try it again." << true;
    QTest::newRow("nothing heard") << m_one.toLocalFile() << int(FakeSpeech::blank)
                                   << "Wendlow didn’t hear any speech in this file." << true;
    // Two different speech errors lead to this one message, since in both cases the model is not
    // there to use.
    const QString noModel = "The speech model isn’t on this computer yet. Open Settings, then Speech "
                            "recognition, to get it.";
    QTest::newRow("model not downloaded") << m_one.toLocalFile() << int(FakeSpeech::modelMissing) << noModel << true;
    QTest::newRow("download failed") << m_one.toLocalFile() << int(FakeSpeech::downloadFailed) << noModel << true;
    QTest::newRow("transcription failed")
        << m_one.toLocalFile() << int(FakeSpeech::notTranscribed)
        << "Wendlow couldn’t turn this file into text. Try it again, or try a different file." << true;
    QTest::newRow("speech stopped") << m_one.toLocalFile() << int(FakeSpeech::cancel)
                                    << "This file was stopped." << true;
}

// m_one follows the file under test and gets the same answer from the fake. In rows where speech
// itself fails, it fails too, so it is only required to be finished; its text is checked just for
// rows whose fault lies in the file.
void tst_FileTranscriptionQueue::failureMessages()
{
    QFETCH(QString, path);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, retryable);
    FakeSpeech speech;
    speech.answer = FakeSpeech::Answer(answer);
    Queue queue(speech.step());
    queue.add({file(path), m_one});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    // A file that failed only for want of the model waits for it.
    const bool awaitsModel = answer == FakeSpeech::modelMissing || answer == FakeSpeech::downloadFailed;
    QCOMPARE(itemAt(queue, 0).state, (State{State::failed, message, retryable, awaitsModel}));
    QCOMPARE(Queue::canRetry(itemAt(queue, 0)), retryable);
    // The next file still runs.
    QVERIFY(itemAt(queue, 1).isFinished());
    if (speech.answer == FakeSpeech::seconds)
        QCOMPARE(itemAt(queue, 1).state, (State{State::done, "1 s"}));
    // Try Again where it cannot help leaves the item as it is.
    if (!retryable) {
        // A copy of the whole list, so that a change in any field compared between items, not just
        // the state, would show.
        const QList<Queue::Item> before = queue.items();
        queue.retry(itemAt(queue, 0).id);
        QCOMPARE(queue.items(), before);
    }
}

void tst_FileTranscriptionQueue::removingTheRunningFile()
{
    FakeSpeech speech;
    speech.held = true;
    Queue queue(speech.step());
    queue.add({m_two, m_one});
    // One held answer means the first file has been read and is now at the speech step, which is
    // the point where the removal is to happen.
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    QCOMPARE(itemAt(queue, 0).state.value, State::transcribing);
    const QUuid running = itemAt(queue, 0).id;

    queue.remove(running);
    QCOMPARE(queue.items().size(), 1);
    QCOMPARE(itemAt(queue, 0).url, m_one);
    // The next file waits for the step in progress to finish.
    QTest::qWait(200);
    QCOMPARE(speech.heard.size(), 1);
    QCOMPARE(itemAt(queue, 0).state.value, State::waiting);

    // Answers the call of the removed file. Its text has no item to go to, and only now is m_one
    // read and heard; as the fake still holds answers, that second call needs the second release.
    speech.release();
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    speech.release();
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(queue.items().size(), 1);
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, "1 s"}));
}

void tst_FileTranscriptionQueue::removingAWaitingFile()
{
    FakeSpeech speech;
    speech.held = true;
    Queue queue(speech.step());
    queue.add({m_one, m_two, m_three});
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    // Index 1 is m_two, still waiting behind the held m_one. It is never heard: two calls are
    // counted at the end, and the second item is then m_three with "3 s".
    queue.remove(itemAt(queue, 1).id);
    speech.release();
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, "1 s"}));
    speech.release();
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(queue.items().size(), 2);
    QCOMPARE(itemAt(queue, 1).state, (State{State::done, "3 s"}));
    QCOMPARE(speech.heard.size(), 2);
}

void tst_FileTranscriptionQueue::cancelAllKeepsFinished()
{
    FakeSpeech speech;
    Queue queue(speech.step());
    queue.add({m_one});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);

    // The queue already has the step function, but the function looks at the fake on each call, so
    // this holds the files added from here on.
    speech.held = true;
    queue.add({m_two, m_three});
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    queue.cancelAll();
    QCOMPARE(queue.items().size(), 1);
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, "1 s"}));
    // The answer arrives after its item is gone. It must not bring the item back, and m_three,
    // cancelled while waiting, must not be heard: the two calls are m_one and m_two.
    speech.release();
    QTest::qWait(200);
    QCOMPARE(queue.items().size(), 1);
    QCOMPARE(speech.heard.size(), 2);

    // Later files run as usual.
    speech.held = false;
    queue.add({m_three});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(itemAt(queue, 1).state, (State{State::done, "3 s"}));
}

void tst_FileTranscriptionQueue::clearRemovesOnlyFinished()
{
    FakeSpeech speech;
    Queue queue(speech.step());
    queue.add({m_one});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    speech.held = true;
    queue.add({QUrl::fromLocalFile(m_dir.path() + "/notes.txt"), m_two, m_three});
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);

    // The items are m_one done, notes.txt failed, m_two running and m_three waiting. Ids 0, 1 and
    // 3 are asked for, but clear removes only the two finished ones and returns 2; being named
    // does not remove a waiting item.
    const QSet<QUuid> ids{itemAt(queue, 0).id, itemAt(queue, 1).id, itemAt(queue, 3).id};
    QCOMPARE(queue.clear(ids), 2);
    QCOMPARE(queue.items().size(), 2);
    QCOMPARE(itemAt(queue, 0).url, m_two);
    QCOMPARE(itemAt(queue, 1).url, m_three);
    QCOMPARE(itemAt(queue, 1).state.value, State::waiting);

    // Switched off before the release, so that the call for m_three is answered at once. The other
    // way round, a call made during the release would be kept with nobody to release it.
    speech.held = false;
    speech.release();
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    queue.clearFinished();
    QVERIFY(queue.items().isEmpty());
}

void tst_FileTranscriptionQueue::retry()
{
    FakeSpeech speech;
    speech.failuresLeft = 1;
    Queue queue(speech.step());
    const QUrl unsupported = QUrl::fromLocalFile(m_dir.path() + "/notes.txt");
    queue.add({m_one, unsupported});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(itemAt(queue, 0).state.value, State::failed);
    // Copied now, because the item is started again by the retry below.
    const QDateTime firstStart = *itemAt(queue, 0).startedAt;

    queue.retry(itemAt(queue, 0).id);
    QCOMPARE(itemAt(queue, 0).state.value, State::waiting);
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, "1 s"}));
    // Both starts can fall in the same millisecond, so equal times are accepted.
    QVERIFY(*itemAt(queue, 0).startedAt >= firstStart);

    const QList<Queue::Item> before = queue.items();
    queue.retry(itemAt(queue, 0).id); // done: nothing happens
    queue.retry(itemAt(queue, 1).id); // unsupported: stays failed
    // An id of no item is ignored; it neither fails nor adds anything.
    queue.retry(QUuid::createUuid());
    QCOMPARE(queue.items(), before);
    QVERIFY(!queue.isWorking());
}

// Ten thousand files at once: queued in one change, which the page then follows once, and
// each later step of one file is one more change.
void tst_FileTranscriptionQueue::aLargeHandOverIsOneChange()
{
    FakeSpeech speech;
    speech.held = true;
    Queue queue(speech.step());
    QList<QUrl> urls;
    // Only the first file exists. It is held at the speech step, so the missing ones behind it
    // stay waiting and cannot add changes of their own to the count.
    for (int i = 0; i < 10000; ++i)
        urls.append(i == 0 ? m_one : file(m_dir.filePath(QStringLiteral("missing %1.wav").arg(i))));
    QSignalSpy changes(&queue, &Queue::itemsChanged);
    queue.add(urls);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(queue.items().size(), 10000);
    QCOMPARE(queue.items().last().url, urls.last());
    QVERIFY(std::all_of(queue.items().cbegin(), queue.items().cend(),
                        [](const Queue::Item &item) { return item.state.value == State::waiting; }));
    // An empty hand-over gives no signal, so the count stays at 1.
    queue.add({});
    QCOMPARE(changes.count(), 1);

    // The first file is being heard; reading it and starting its clock were one change.
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    QCOMPARE(changes.count(), 3); // reading, then transcribing
    QVERIFY(itemAt(queue, 0).startedAt);
    // Cancelled before the release, so the 9999 missing files are dropped and not tried one by
    // one.
    queue.cancelAll();
    speech.release();
    QTRY_VERIFY_WITH_TIMEOUT(queue.items().isEmpty(), timeout);
}

void tst_FileTranscriptionQueue::filesInUse()
{
    FakeSpeech speech;
    Queue queue(speech.step());
    const QUrl unsupported = QUrl::fromLocalFile(m_dir.path() + "/notes.txt");
    queue.add({m_one, unsupported});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    speech.held = true;
    queue.add({m_two, m_three});
    QTRY_COMPARE_WITH_TIMEOUT(speech.pending(), 1, timeout);
    // A failed file still counts as in use, beside the running and the waiting one, while the done
    // m_one does not. After cancelAll only the failed file is left.
    QCOMPARE(queue.filesInUse(), (QSet<QUrl>{unsupported, m_two, m_three}));
    queue.cancelAll();
    speech.release();
    QCOMPARE(queue.filesInUse(), QSet<QUrl>{unsupported});
}

void tst_FileTranscriptionQueue::longFilesComeInPieces()
{
    const QString path = tone(m_dir.path(), "long.wav", 5.5);
    FakeSpeech speech;
    speech.answer = FakeSpeech::pieceNumbers;
    // The second argument is left empty, so the text is used without a further step. The third
    // replaces how a file is opened, here with a reader whose pieces hold at most 16000 samples,
    // the limit checked below.
    Queue queue(speech.step(), {}, [](const QUrl &url) -> std::unique_ptr<AudioPieces> {
        return std::make_unique<AudioFileReader>(
            std::make_unique<FFmpegAudioDecoder>(url.toLocalFile()), 16000, 4000);
    });
    QSignalSpy changes(&queue, &Queue::itemsChanged);
    queue.add({file(path)});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    // 5.5 s at 16000 samples a second is 88000 samples; at 16000 a piece that is 5.5 pieces, so at
    // least 6 calls. The exact number depends on where the reader cuts.
    QVERIFY(speech.heard.size() >= 6);
    QStringList expected;
    for (int i = 1; i <= speech.heard.size(); ++i)
        expected.append(QStringLiteral("p%1").arg(i));
    // The pieces answer " p1 ", " p2 " and so on. Joined by single spaces as "p1 p2 ...", they
    // show that each was trimmed, that none is missing and that their order was kept.
    QCOMPARE(itemAt(queue, 0).state, (State{State::done, expected.join(' ')}));
    for (const std::size_t length : std::as_const(speech.heard))
        QVERIFY(length > 0 && length <= 16000);
    QVERIFY(std::abs(*itemAt(queue, 0).audioSeconds - 5.5) < 0.01);
    // add, reading (with its start), transcribing, done: the pieces in between change nothing.
    QCOMPARE(changes.count(), 4);
}

void tst_FileTranscriptionQueue::realTranscriberOnATinyModel()
{
    // The whole road: a real mp3 and mp4 decoded, heard by the real engine on the tiny model
    // that writes its word for sound with broadband energy.
    const QString models = m_dir.path() + "/models";
    TinyModels::install("predictable", models);
    // The model asked for is ignored: whichever SpeechModel is passed to transcribe, the engine is
    // pointed at the tiny one just installed.
    Transcriber transcriber(std::make_shared<SherpaOnnxEngine>(), [models](SpeechModel) {
        return Transcriber::ModelLocation{models, TinyModels::manifest("predictable")};
    });
    // ffmpeg generates the sound itself through lavfi, so no recording is needed. The extra
    // arguments come after the noise input, which lets a caller add a second input or choose
    // codecs.
    const auto noise = [&](const QString &name, const QStringList &extra) {
        return file(ffmpeg(m_dir.path(), name,
                           QStringList{"-f", "lavfi", "-i",
                                       "anoisesrc=color=white:sample_rate=44100:amplitude=0.5:duration=2"}
                               + extra));
    };
    const QUrl mp3 = noise("noise.mp3", {});
    // The second input is a test picture, which makes this a video with sound; the queue has to
    // find the audio track beside it.
    const QUrl mp4 = noise("noise.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2",
                                         "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
    // Captures the transcriber by reference. It is declared before the queue, so it outlives the
    // queue and its calls.
    Queue queue([&transcriber](const Recording &audio) {
        return transcriber.transcribe(audio.samples, SpeechModel::parakeetV3);
    });
    queue.add({mp3, mp4});
    QTRY_VERIFY_WITH_TIMEOUT(allFinished(queue), timeout);
    for (const Queue::Item &item : queue.items()) {
        QCOMPARE(item.state.value, State::done);
        // Only looks for the word within the text, since the number of times it is written is not
        // fixed here. On failure the text that was heard is printed.
        QVERIFY2(item.state.text.contains("hello"), qPrintable(item.state.text));
    }
}

WENDLOW_TEST_MAIN(tst_FileTranscriptionQueue)
#include "tst_FileTranscriptionQueue.moc"
