/*
 * Runs model preparation and speech recognition on two separate thread pools and reports both
 * through futures. A recognition job checks the model's files, waits for prepare(), takes its own
 * reference to the recogniser and feeds it the samples piece by piece. A preparation downloads if
 * needed, verifies, loads, swaps the new recogniser in and then settles the futures of the callers
 * who joined it. m_mutex guards the recogniser, the loaded model, the table of running
 * preparations and the settings; where both locks are held, it is taken before a preparation's own
 * mutex.
 */
#include "Transcriber.h"

#include "AudioPieceCut.h"
#include "ModelFolder.h"
#include "ModelLibrary.h"
#include "SherpaOnnxEngine.h"

#include <QPromise>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

// One shared run of download and load for a model. A prepare() call that joins adds one listener
// and one promise; the mutex guards both lists, since callers may join while the worker is reading
// them.
struct Transcriber::Preparation
{
    SpeechModel model;
    std::mutex mutex;
    std::vector<Progress> listeners;
    std::vector<std::shared_ptr<QPromise<void>>> promises;

    void report(const DownloadStage &stage)
    {
        // The callbacks run from a copy, outside the lock: one that called prepare() for the same
        // model would otherwise block on a mutex its own thread holds.
        std::vector<Progress> callbacks;
        {
            std::lock_guard lock(mutex);
            callbacks = listeners;
        }
        for (const Progress &callback : callbacks) {
            if (callback)
                callback(stage);
        }
    }

    bool allCancelled()
    {
        std::lock_guard lock(mutex);
        // One caller who still wants the model keeps the work going: with three promises, two of
        // them cancelled, the answer is false.
        for (const auto &promise : promises) {
            if (!promise->isCanceled())
                return false;
        }
        return true;
    }
};

Transcriber::Transcriber()
    : Transcriber(std::make_shared<SherpaOnnxEngine>())
{
}

Transcriber::Transcriber(std::shared_ptr<SpeechEngine> engine, Locator locator, QUrl base)
    : m_engine(std::move(engine))
    , m_locator(std::move(locator))
    , m_base(std::move(base))
    , m_threads(SherpaOnnxEngine::defaultThreadCount())
{
    // Two models can be prepared side by side, while the single recognition thread makes
    // recordings wait their turn.
    m_preparePool.setMaxThreadCount(2);
    m_recognitionPool.setMaxThreadCount(1);
}

Transcriber::~Transcriber()
{
    // The flag turns the cancellation check of running preparations true. The recognition pool is
    // drained first, because its queued jobs can still call prepare() and put work into the other
    // pool; both must be empty before the members they use are destroyed.
    m_closing = true;
    m_recognitionPool.waitForDone();
    m_preparePool.waitForDone();
}

Transcriber::ModelLocation Transcriber::locate(SpeechModel model) const
{
    if (m_locator)
        return m_locator(model);
    return {model.directory(), model.manifest()};
}

std::optional<SpeechModel> Transcriber::loaded() const
{
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

bool Transcriber::hasManager() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_manager);
}

int Transcriber::threadCount() const
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

void Transcriber::setThreadCount(int threads)
{
    std::lock_guard lock(m_mutex);
    // 0 becomes 1 and 100 becomes 64. The number is read when a model is loaded, so a recogniser
    // already in memory is not rebuilt for it.
    m_threads = qBound(1, threads, 64);
}

void Transcriber::setDownloadOptions(const ModelDownload::Options &options)
{
    std::lock_guard lock(m_mutex);
    m_downloadOptions = options;
}

QFuture<void> Transcriber::prepare(SpeechModel model, Progress progress)
{
    std::lock_guard lock(m_mutex);
    // For a model already loaded the future is finished at once and the progress callback is not
    // called.
    if (m_loaded == model && m_manager)
        return QtFuture::makeReadyFuture();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // operator[] inserts a null pointer for a model that has no preparation, which is how a fresh
    // one is recognised.
    std::shared_ptr<Preparation> &preparation = m_preparing[model];
    const bool fresh = !preparation;
    if (fresh) {
        preparation = std::make_shared<Preparation>();
        preparation->model = model;
    }
    {
        // m_mutex is still held here, and runPreparation removes its entry under that same lock.
        // So no promise can join a preparation that has already left the table and is settling its
        // futures.
        std::lock_guard prepLock(preparation->mutex);
        preparation->listeners.push_back(std::move(progress));
        preparation->promises.push_back(std::move(promise));
    }
    if (fresh) {
        std::shared_ptr<Preparation> work = preparation;
        m_preparePool.start([this, work] { runPreparation(work); });
    }
    return future;
}

void Transcriber::runPreparation(const std::shared_ptr<Preparation> &preparation)
{
    const SpeechModel model = preparation->model;
    const ModelLocation location = locate(model);
    const auto cancelled = [&] { return m_closing.load() || preparation->allCancelled(); };
    // The failure rule of a download or a load: cancellation stays cancellation; otherwise the
    // files on disk decide between a failed download and a failed preparation.
    const auto failure = [&]() -> std::optional<SpeechError> {
        if (cancelled())
            return std::nullopt;
        return ModelFolder::isComplete(location.folder, location.manifest) ? SpeechError::transcriptionFailed
                                                                           : SpeechError::downloadFailed;
    };

    std::optional<SpeechError> error;
    std::optional<DownloadError> cause;
    bool failed = false;
    if (!ModelFolder::isComplete(location.folder, location.manifest)) {
        preparation->report(DownloadStage::downloadingAt(0.0));
        ModelDownload::Options options;
        {
            std::lock_guard lock(m_mutex);
            options = m_downloadOptions;
        }
        const QUrl base = m_base.isEmpty() ? ModelLibrary::baseAddress() : m_base;
        const auto downloadError = ModelDownload::run(
            base, location.folder, location.manifest,
            [&](double fraction) { preparation->report(DownloadStage::downloadingAt(qMin(fraction, 1.0))); },
            cancelled, options);
        if (downloadError) {
            failed = true;
            // failed without an error stands for cancellation: the futures are then cancelled at
            // the end instead of receiving an exception.
            error = downloadError->domain == DownloadError::Domain::cancelled ? std::nullopt : failure();
            cause = downloadError;
        }
    }

    std::shared_ptr<SpeechRecognizer> recognizer;
    if (!failed) {
        preparation->report(DownloadStage::preparingStage());
        if (!ModelFolder::verifyForLoading(location.folder, location.manifest)) {
            failed = true;
            error = failure();
        } else {
            try {
                // m_mutex is not held during the load, so loaded() and unload() need not wait for
                // it. The previous recogniser stays in place meanwhile: both can be in memory for
                // a while, and a failed load leaves the old one usable.
                recognizer = m_engine->load(location.folder, location.manifest, threadCount());
            } catch (...) {
                failed = true;
                error = failure();
            }
        }
    }

    std::shared_ptr<SpeechRecognizer> previous;
    {
        std::lock_guard lock(m_mutex);
        if (recognizer) {
            previous = std::move(m_manager);
            m_manager = std::move(recognizer);
            m_loaded = model;
        }
        // Removed under the same lock as the swap, so after a successful load a prepare() call
        // finds either this entry or the loaded model, with no gap in which it would load again.
        if (m_preparing.value(model) == preparation)
            m_preparing.remove(model);
    }
    previous.reset(); // released outside the lock; a running recognition may still hold it

    std::lock_guard lock(preparation->mutex);
    for (const auto &promise : preparation->promises) {
        if (failed && error)
            promise->setException(SpeechFailure(*error, cause));
        else if (failed)
            promise->future().cancel();
        promise->finish();
    }
}

QFuture<QString> Transcriber::transcribe(std::vector<float> samples, SpeechModel model)
{
    return transcribe(std::make_shared<const std::vector<float>>(std::move(samples)), model);
}

QFuture<QString> Transcriber::transcribe(std::shared_ptr<const std::vector<float>> samples, SpeechModel model)
{
    return QtConcurrent::run(&m_recognitionPool, [this, samples = std::move(samples), model] {
        return runTranscription(*samples, model);
    });
}

QString Transcriber::runTranscription(const std::vector<float> &samples, SpeechModel model)
{
    const ModelLocation location = locate(model);
    // Checked before prepare(), so that a recording for a missing model fails here instead of
    // setting off a download.
    if (!ModelFolder::isComplete(location.folder, location.manifest))
        throw SpeechFailure(SpeechError::modelNotDownloaded);
    prepare(model).waitForFinished(); // rethrows its failure unchanged

    std::shared_ptr<SpeechRecognizer> recognizer;
    {
        // Another preparation or unload() may have changed the recogniser since the wait ended, so
        // the model is compared again. The copied pointer then keeps the recogniser alive through
        // all pieces.
        std::lock_guard lock(m_mutex);
        if (m_loaded == model)
            recognizer = m_manager;
    }
    if (!recognizer)
        throw SpeechFailure(SpeechError::transcriptionFailed, "the model is not loaded");
    if (samples.empty())
        throw SpeechFailure(SpeechError::transcriptionFailed, "the recording is empty");
    // A long recording goes in pieces as a long file does, cut at quiet points, and their texts
    // are joined with a space.
    QStringList texts;
    std::vector<float> piece;
    // Progress depends on each length being at least 1 and no more than what remains. With 1000
    // samples cut into 600 and 400, from goes 0, 600, 1000.
    for (std::size_t from = 0; from < samples.size();) {
        const std::size_t length = AudioPieceCut::firstPiece(samples.data() + from, samples.size() - from);
        try {
            // A recording that fits in one piece goes to the engine without being copied.
            if (from == 0 && length == samples.size()) {
                texts.append(recognizer->recognize(samples).trimmed());
            } else {
                piece.assign(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + length));
                texts.append(recognizer->recognize(piece).trimmed());
            }
        } catch (const std::exception &engine) {
            throw SpeechFailure(SpeechError::transcriptionFailed, engine.what());
        } catch (...) {
            throw SpeechFailure(SpeechError::transcriptionFailed, "the recognition failed");
        }
        from += length;
    }
    // Pieces without text would leave double spaces: "a", "" and "b" become "a b". If no piece has
    // text, the result is empty, not a failure.
    texts.removeAll(QString());
    return texts.join(QLatin1Char(' '));
}

void Transcriber::unload(SpeechModel model)
{
    // Declared before the lock and therefore destroyed after it, so a last reference frees the
    // recogniser with m_mutex already released. A preparation still running is not stopped and can
    // install its recogniser later.
    std::shared_ptr<SpeechRecognizer> released;
    std::lock_guard lock(m_mutex);
    if (m_loaded == model) {
        released = std::move(m_manager);
        m_loaded.reset();
    }
}
