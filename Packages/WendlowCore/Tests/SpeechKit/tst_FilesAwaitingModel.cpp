// Files handed over before the speech model is on this computer fail for want of it, and go
// again by themselves, in their places, once it is installed; files that failed for another
// reason stay as they are.
#include "FileFixtures.h"
#include "Fixtures/TinyModels.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/Transcriber.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Queue = FileTranscriptionQueue;
using State = FileTranscriptionQueue::State;

namespace {

// Milliseconds, counted afresh for each QTRY wait below rather than for the whole test.
constexpr int timeout = 60000;

// Two seconds of white noise. The test expects "hello" from it, so that text has to come of the
// "predictable" model and not of the sound.
QUrl noiseFile(const QString &folder, const QString &name)
{
    return QUrl::fromLocalFile(FileFixtures::ffmpeg(
        folder, name, {"-f", "lavfi", "-i", "anoisesrc=color=white:sample_rate=44100:amplitude=0.5:duration=2"}));
}

} // namespace

class TestFilesAwaitingModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesThatWaitedForTheModelGoAgainOnceItIsInstalled()
    {
        QTemporaryDir dir;
        const QString models = dir.filePath(QStringLiteral("models"));
        // Both the transcriber and the later install use the path `models`, so filling that folder
        // is all that changes between the rounds.
        Transcriber transcriber(std::make_shared<SherpaOnnxEngine>(), [models](SpeechModel) {
            return Transcriber::ModelLocation{models, TinyModels::manifest("predictable")};
        });
        // The queue holds the transcriber by reference, so the transcriber is declared first and
        // destroyed last.
        Queue queue([&transcriber](const Recording &audio) {
            return transcriber.transcribe(audio.samples, SpeechModel::parakeetV3);
        });
        const QUrl first = noiseFile(dir.path(), QStringLiteral("first.wav"));
        // Nothing creates this file, so it fails for its own reason. It stands between the other
        // two to show that places are kept.
        const QUrl gone = QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.wav")));
        const QUrl second = noiseFile(dir.path(), QStringLiteral("second.wav"));
        queue.add({first, gone, second});
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isWorking(), timeout);
        for (const int waited : {0, 2}) {
            const State &state = queue.items().at(waited).state;
            QCOMPARE(state.value, State::failed);
            QCOMPARE(state.text, Queue::modelMissingMessage());
            QVERIFY(state.awaitsModel);
        }
        QVERIFY(!queue.items().at(1).state.awaitsModel);
        // A copy, since the queue goes on changing: it is compared with the item's state after
        // both further rounds.
        const State goneState = queue.items().at(1).state;

        // Told too early, they fail the same way again and keep waiting for the model.
        QCOMPARE(queue.modelInstalled(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isWorking(), timeout);
        QVERIFY(queue.items().at(0).state.awaitsModel);

        TinyModels::install("predictable", models);
        // Made after the earlier rounds, so it counts just the signals of the next call: one for
        // both files together.
        QSignalSpy changes(&queue, &Queue::itemsChanged);
        QCOMPARE(queue.modelInstalled(), 2);
        QCOMPARE(changes.size(), 1);
        // Checked before the next wait lets events run, while both files still stand in line.
        QCOMPARE(queue.items().at(0).state.value, State::waiting);
        QCOMPARE(queue.items().at(2).state.value, State::waiting);
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isWorking(), timeout);
        QCOMPARE(queue.items().at(0).url, first);
        QCOMPARE(queue.items().at(2).url, second);
        for (const int waited : {0, 2}) {
            const State &state = queue.items().at(waited).state;
            QCOMPARE(state.value, State::done);
            QVERIFY2(state.text.contains(QStringLiteral("hello")), qPrintable(state.text));
        }
        QCOMPARE(queue.items().at(1).state, goneState);
        // The files that waited are done and the missing one never waited for the model, so none
        // goes again.
        QCOMPARE(queue.modelInstalled(), 0);
    }
};

WENDLOW_TEST_MAIN(TestFilesAwaitingModel)
#include "tst_FilesAwaitingModel.moc"
