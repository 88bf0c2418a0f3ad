/*
 * Drives a Transcriber with tiny models through loading, transcribing, unloading and downloading,
 * against a real SherpaOnnxEngine and a loopback HTTP server. make() builds the transcriber with a
 * locator that gives each model a folder of its own and the manifest of a fixture, and install()
 * then puts the fixture's files into that folder. install() and folderOf() read what the last
 * make() stored, so make() comes first. prepare() may download what is missing, while transcribe()
 * works only with files already on disk. Failures travel inside the futures as SpeechFailure,
 * which failureOf() turns into a value that can be compared.
 */
#include "Fixtures/TinyModels.h"
#include "LoopbackHttpServer.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/Transcriber.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using Stage = Transcriber::DownloadStage;

namespace {

// The error a future failed with, or none.
template<typename Future>
std::optional<SpeechError> failureOf(Future future)
{
    // Waiting throws again what the worker stored in the future, so the wait has to be inside the
    // try. A QFuture<void> has no result to fetch, hence the compile-time branch.
    try {
        future.waitForFinished();
        if constexpr (!std::is_same_v<Future, QFuture<void>>)
            (void)future.result();
    } catch (const SpeechFailure &failure) {
        // Only SpeechFailure is turned into a value. An exception of another type passes through
        // and fails the test.
        return failure.error();
    }
    return std::nullopt;
}

// Where the loopback server answers for a file of the manifest.
QString servedPath(const ModelManifest &manifest, const ModelFile &file)
{
    // For repository o/m, revision r and file tokens.txt this gives /o/m/resolve/r/tokens.txt. It
    // has to match the path the download asks for, or the server does not know the file.
    return QStringLiteral("/%1/resolve/%2/%3").arg(manifest.repository, manifest.revision, file.name);
}

QByteArray fixtureBytes(const QString &model, const ModelFile &file)
{
    // A fixture that cannot be read gives empty bytes, so callers check for that before they serve
    // them.
    QFile source(TinyModels::fixtureFolder(model) + QLatin1Char('/') + file.name);
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

} // namespace

class TranscriberTest : public QObject
{
    Q_OBJECT

private:
    // Holds the folders of all tests in this class and is deleted with the test object.
    QTemporaryDir m_root;
    // The fixture that stands for each model in the current test. make() replaces it.
    QHash<SpeechModel, QString> m_names;

    // Each test's models in folders of their own; parakeetV3 and parakeetV2 stand for two models.
    std::unique_ptr<Transcriber> make(const QString &v3, const QString &v2 = QStringLiteral("random"),
                                      const QUrl &base = {})
    {
        // The counter gives each call a new folder name, 1, 2, 3 and so on, so no test finds files
        // that another one installed or damaged.
        static int run = 0;
        const QString folder = m_root.filePath(QString::number(++run));
        m_names = {{SpeechModel::parakeetV3, v3}, {SpeechModel::parakeetV2, v2}};
        // The lambda keeps copies of the folder and the names, so this transcriber's locations do
        // not change when make() is called again.
        auto locator = [folder, names = m_names](SpeechModel model) {
            return Transcriber::ModelLocation{folder + QLatin1Char('/') + model.rawValue(),
                                              TinyModels::manifest(names.value(model))};
        };
        // Remembered for folderOf(), which must name the same folders as the locator above.
        m_folder = folder;
        return std::make_unique<Transcriber>(std::make_shared<SherpaOnnxEngine>(), locator, base);
    }
    QString folderOf(SpeechModel model) const { return m_folder + QLatin1Char('/') + model.rawValue(); }
    void install(SpeechModel model) { TinyModels::install(m_names.value(model), folderOf(model)); }

    QString m_folder;

private Q_SLOTS:
    void theLibraryIsThePinnedOne()
    {
        QCOMPARE(SherpaOnnxEngine::libraryVersion(), QStringLiteral("1.13.8"));
        QVERIFY(SherpaOnnxEngine::isSupportedLibrary());
        // The bounds are checked rather than one number, as a default may depend on the machine.
        const int threads = SherpaOnnxEngine::defaultThreadCount();
        QVERIFY(threads >= 1 && threads <= 8);
    }

    void predictableModelWritesItsWord_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<QString>("text");
        QTest::newRow("noise gives the word") << TinyModels::noise(2.0) << QStringLiteral("hello");
        QTest::newRow("silence gives no text") << TinyModels::silence(2.0) << QString();
    }

    void predictableModelWritesItsWord()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(QString, text);
        // There is no prepare() in this test: transcribe() loads the installed model itself and
        // keeps it, which loaded() then confirms.
        auto transcriber = make(QStringLiteral("predictable"));
        install(SpeechModel::parakeetV3);
        QCOMPARE(transcriber->transcribe(samples, SpeechModel::parakeetV3).result(), text);
        QCOMPARE(transcriber->loaded(), SpeechModel(SpeechModel::parakeetV3));
    }

    void loadTranscribeUnloadReload()
    {
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"));
        install(SpeechModel::parakeetV3);
        install(SpeechModel::parakeetV2);
        // The recogniser is made on first use, not when the transcriber is constructed.
        QVERIFY(!transcriber->hasManager());

        transcriber->prepare(SpeechModel::parakeetV2).waitForFinished();
        QCOMPARE(transcriber->loaded(), SpeechModel(SpeechModel::parakeetV2));
        // No fixed text is expected of this model, so its first answer becomes the reference that
        // the second run and the run after a reload must repeat.
        const QString nonsense = transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV2).result();
        QCOMPARE(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV2).result(), nonsense);

        transcriber->unload(SpeechModel::parakeetV3); // not held: nothing changes
        QCOMPARE(transcriber->loaded(), SpeechModel(SpeechModel::parakeetV2));
        // Unloading the model that is held lets go of the recogniser as well, so both questions
        // answer no.
        transcriber->unload(SpeechModel::parakeetV2);
        QVERIFY(!transcriber->loaded());
        QVERIFY(!transcriber->hasManager());

        // Transcribing loads the model again, and a second model replaces the first.
        QCOMPARE(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV2).result(), nonsense);
        QCOMPARE(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV3).result(),
                 QStringLiteral("hello"));
        // One model is held at a time, so asking for V3 has pushed V2 out.
        QCOMPARE(transcriber->loaded(), SpeechModel(SpeechModel::parakeetV3));
    }

    // A recording longer than one piece is heard in pieces cut where it is quiet, as a long
    // file is, and their words are joined with a space; a silent piece adds nothing.
    void aLongRecordingIsHeardInPieces_data()
    {
        QTest::addColumn<QList<double>>("spans"); // seconds of noise and of silence in turn
        QTest::addColumn<QString>("text");
        QTest::newRow("one piece") << QList<double>{50.0} << QStringLiteral("hello");
        // Noise and pauses add up to 154 seconds, and each stretch of noise gives one word.
        QTest::newRow("three pieces, cut in the pauses")
            << QList<double>{50.0, 2.0, 50.0, 2.0, 50.0} << QStringLiteral("hello hello hello");
        // The 70 seconds of silence must leave neither a word nor a second space between the two
        // words.
        QTest::newRow("a silent piece between") << QList<double>{50.0, 70.0, 50.0} << QStringLiteral("hello hello");
    }

    void aLongRecordingIsHeardInPieces()
    {
        QFETCH(QList<double>, spans);
        QFETCH(QString, text);
        std::vector<float> samples;
        for (qsizetype i = 0; i < spans.size(); ++i) {
            // Even positions are noise and odd ones silence, so {50, 70, 50} becomes noise,
            // silence, noise, 170 seconds in all.
            const std::vector<float> span = i % 2 == 0 ? TinyModels::noise(spans[i]) : TinyModels::silence(spans[i]);
            samples.insert(samples.end(), span.begin(), span.end());
        }
        auto transcriber = make(QStringLiteral("predictable"));
        install(SpeechModel::parakeetV3);
        QCOMPARE(transcriber->transcribe(std::move(samples), SpeechModel::parakeetV3).result(), text);
    }

    void unloadDuringATranscriptionKeepsItsRecognizer()
    {
        auto transcriber = make(QStringLiteral("predictable"));
        install(SpeechModel::parakeetV3);
        transcriber->prepare(SpeechModel::parakeetV3).waitForFinished();
        // A minute of noise makes it likely that the transcription is still under way when
        // unload() arrives. The running job must keep the recogniser alive until it has its
        // result.
        QFuture<QString> running = transcriber->transcribe(TinyModels::noise(60.0), SpeechModel::parakeetV3);
        transcriber->unload(SpeechModel::parakeetV3);
        QCOMPARE(running.result(), QStringLiteral("hello"));
    }

    void closingEndsARunningDownload()
    {
        LoopbackHttpServer server;
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"), server.baseUrl());
        const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
        const ModelFile &encoder = manifest.files.first();
        // The body has the encoder's size but not its content. That does no harm, as the server
        // stalls after 10 bytes and the file never gets as far as a hash check.
        server.stallAfter(servedPath(manifest, encoder), QByteArray(int(encoder.size), 'x'), 10);
        QFuture<void> future = transcriber->prepare(SpeechModel::parakeetV3);
        // Waits until the request has reached the server. Otherwise the transcriber could be
        // destroyed before there is a download to end.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
        transcriber.reset(); // returns once the download has stopped
        // Checked without waiting, so the destructor itself has to have seen the download out.
        QVERIFY(future.isFinished());
        // A download that was broken off must not leave a folder under the model's final name.
        QVERIFY(!QFileInfo::exists(folderOf(SpeechModel::parakeetV3)));
    }

    void heldModelPreparesWithoutTouchingTheDisk()
    {
        auto transcriber = make(QStringLiteral("predictable"));
        install(SpeechModel::parakeetV3);
        transcriber->prepare(SpeechModel::parakeetV3).waitForFinished();
        // With the files gone, a prepare() that looked at the disk would notice and start to
        // download.
        QDir(folderOf(SpeechModel::parakeetV3)).removeRecursively();

        // Atomic because progress may be reported from another thread.
        std::atomic_int reports{0};
        QFuture<void> again = transcriber->prepare(SpeechModel::parakeetV3, [&](const Stage &) { ++reports; });
        // The future must already be finished on return, as there is no work to wait for.
        QVERIFY(again.isFinished());
        QCOMPARE(failureOf(again), std::nullopt);
        QCOMPARE(reports.load(), 0);
        // The files are gone: transcribing says so, although the recogniser is still loaded.
        QCOMPARE(failureOf(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV3)),
                 SpeechError::modelNotDownloaded);
        QVERIFY(transcriber->hasManager());
    }

    void badInputsAreErrors_data()
    {
        QTest::addColumn<QString>("model");
        // Either nothing, or "delete" or "corrupt", a space and the name of the file to damage.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<SpeechError>("error");
        QTest::newRow("zero samples") << "predictable" << "" << std::vector<float>{}
                                      << SpeechError::transcriptionFailed;
        // A single sample is not empty, so it passes a plain check for no samples and still gives
        // the model nothing to work on.
        QTest::newRow("too short for one frame") << "predictable" << "" << std::vector<float>{0.5f}
                                                 << SpeechError::transcriptionFailed;
        QTest::newRow("missing file") << "predictable" << "delete tokens.txt" << TinyModels::noise(1.0)
                                      << SpeechError::modelNotDownloaded;
        QTest::newRow("corrupt tokens") << "predictable" << "corrupt tokens.txt" << TinyModels::noise(1.0)
                                        << SpeechError::downloadFailed;
        QTest::newRow("corrupt encoder") << "predictable" << "corrupt encoder.int8.onnx" << TinyModels::noise(1.0)
                                         << SpeechError::downloadFailed;
        // These files are intact and match their manifest, so the failure only shows when the
        // model is put to use. That is why the error is not downloadFailed.
        QTest::newRow("model of the wrong shape") << "wrong-shape" << "" << TinyModels::noise(1.0)
                                                  << SpeechError::transcriptionFailed;
    }

    void badInputsAreErrors()
    {
        QFETCH(QString, model);
        QFETCH(QString, damage);
        QFETCH(std::vector<float>, samples);
        QFETCH(SpeechError, error);
        auto transcriber = make(model, QStringLiteral("predictable"));
        install(SpeechModel::parakeetV3);
        // Everything after the first space is the file name: "delete tokens.txt" gives tokens.txt.
        // Rows without damage get a path that is not used.
        const QString file = folderOf(SpeechModel::parakeetV3) + QLatin1Char('/') + damage.section(' ', 1);
        if (damage.startsWith(QLatin1String("delete")))
            QVERIFY(QFile::remove(file));
        if (damage.startsWith(QLatin1String("corrupt"))) {
            // Same size, other content: only the hash can tell.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray data = f.readAll();
            // XOR with a value other than zero always changes the byte, so the content is sure to
            // differ.
            data[data.size() / 2] = char(data.at(data.size() / 2) ^ 0x5a);
            // readAll() leaves the position at the end. Without going back, the write would
            // append, and the changed size would give the damage away before the hash did.
            f.seek(0);
            f.write(data);
        }
        QCOMPARE(failureOf(transcriber->transcribe(samples, SpeechModel::parakeetV3)), error);
        // After the failure the damaged folder must no longer pass for an installed model.
        if (!damage.isEmpty())
            QVERIFY(!ModelFolder::isComplete(folderOf(SpeechModel::parakeetV3), TinyModels::manifest(model)));
        // The process goes on, and a good model still works afterwards.
        install(SpeechModel::parakeetV2);
        // This is the same transcriber that has just failed, so one model's error must not spoil
        // the next load.
        QCOMPARE(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV2).result(),
                 QStringLiteral("hello"));
    }

    void missingModelIsNotDownloadedByTranscribe()
    {
        LoopbackHttpServer server;
        // The server is there to count requests: a download attempt would show up in its list.
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"), server.baseUrl());
        QCOMPARE(failureOf(transcriber->transcribe(TinyModels::noise(1.0), SpeechModel::parakeetV3)),
                 SpeechError::modelNotDownloaded);
        QVERIFY(server.requests().isEmpty());
    }

    void prepareDownloadsThenLoads()
    {
        LoopbackHttpServer server;
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"), server.baseUrl());
        const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
        for (const ModelFile &f : manifest.files) {
            // The real bytes are served, because the download must match the hashes in the
            // manifest.
            const QByteArray content = fixtureBytes(QStringLiteral("predictable"), f);
            QVERIFY(!content.isEmpty());
            server.serve(servedPath(manifest, f), content);
        }
        // Guards the list of stages, as reports may arrive on another thread while the test reads
        // it.
        std::mutex mutex;
        QList<Stage> stages;
        const auto record = [&](const Stage &stage) {
            std::lock_guard lock(mutex);
            stages.append(stage);
        };
        // Two callers, one download and one load.
        QFuture<void> first = transcriber->prepare(SpeechModel::parakeetV3, record);
        // Asked for while the first call is still at work, and without a progress callback of its
        // own.
        QFuture<void> second = transcriber->prepare(SpeechModel::parakeetV3);
        QCOMPARE(failureOf(first), std::nullopt);
        QCOMPARE(failureOf(second), std::nullopt);
        // One request for each file. A second download would have doubled the number.
        QCOMPARE(server.requests().size(), manifest.files.size());
        QVERIFY(ModelFolder::isComplete(folderOf(SpeechModel::parakeetV3), manifest));
        QCOMPARE(transcriber->loaded(), SpeechModel(SpeechModel::parakeetV3));

        std::lock_guard lock(mutex);
        // The shortest possible list is downloading at 0, downloading at 1 and then preparing.
        QVERIFY(stages.size() >= 3);
        QCOMPARE(stages.first(), Stage::downloadingAt(0.0));
        QCOMPARE(stages.last(), Stage::preparingStage());
        QCOMPARE(stages.at(stages.size() - 2), Stage::downloadingAt(1.0));
        double last = 0;
        for (const Stage &stage : stages) {
            // Progress may repeat a value but not go backwards. The preparing stage is left out,
            // as it is not part of the download's progress.
            if (stage.kind == Stage::downloading) {
                QVERIFY(stage.fraction >= last && stage.fraction <= 1.0);
                last = stage.fraction;
            }
        }
    }

    void failedDownloadSaysDownloadFailed()
    {
        LoopbackHttpServer server; // knows no file: every request is a 404
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"), server.baseUrl());
        QFuture<void> future = transcriber->prepare(SpeechModel::parakeetV3);
        try {
            future.waitForFinished();
            // Reached only if the wait did not throw, which means the failure was lost.
            QFAIL("the download should have failed");
        } catch (const SpeechFailure &failure) {
            QCOMPARE(failure.error(), SpeechError::downloadFailed);
            // The caller can still tell the user why.
            QCOMPARE(DownloadProblem(failure), DownloadProblem::make(DownloadProblem::fileNotInLibrary));
        }
        QVERIFY(!transcriber->loaded());
        QVERIFY(!QFileInfo::exists(folderOf(SpeechModel::parakeetV3)));
    }

    void cancelledPrepareEndsTheDownload()
    {
        LoopbackHttpServer server;
        auto transcriber = make(QStringLiteral("predictable"), QStringLiteral("random"), server.baseUrl());
        const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
        const ModelFile &encoder = manifest.files.first();
        const QByteArray content = fixtureBytes(QStringLiteral("predictable"), encoder);
        QVERIFY(!content.isEmpty());
        // Real content this time, held back after 100 bytes, so the download stays open until it
        // is cancelled.
        server.stallAfter(servedPath(manifest, encoder), content, 100);
        QFuture<void> future = transcriber->prepare(SpeechModel::parakeetV3);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
        future.cancel();
        // cancel() only asks the work to stop. The future counts as cancelled at once, but as
        // finished only when the work has ended, so that is what the test waits for before it
        // looks at the disk.
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        QVERIFY(future.isCanceled());
        QVERIFY(!transcriber->loaded());
        QVERIFY(!QFileInfo::exists(folderOf(SpeechModel::parakeetV3)));
    }
};

WENDLOW_TEST_MAIN(TranscriberTest)
#include "tst_Transcriber.moc"
