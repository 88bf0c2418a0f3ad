/*
 * Downloads speech models and publishes their progress, problems and time left. There are two ways
 * in: startDownload for a given model, and downloadModel for the chosen one, shown as stages; both
 * end in runDownload. Runs are chained, so a new one begins only after the previous has ended. The
 * generation number tells a current run from a superseded one, whose late reports must not touch
 * the visible state.
 */
#include "Session/SpeechModelDownloads.h"

#include "Session/DictationNotices.h"
#include "Session/StartTiming.h"
#include "SpeechKit/SpeechError.h"
#include "Surfaces/Notice.h"
#include "Utils/Assign.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"

#include <QPromise>

#include <memory>
#include <utility>

SpeechModelDownloads::SpeechModelDownloads(Transcriber &transcriber, SpeechModelFiles files,
                                           std::function<void()> modelArrived)
    : m_transcriber(transcriber)
    , m_files(std::move(files))
    , m_modelArrived(std::move(modelArrived))
{
}

void SpeechModelDownloads::preload()
{
    const SpeechModel model = SpeechModel::chosen();
    // prepare is also the call that downloads, so without this check a preload could fetch a
    // missing model.
    if (!m_files.isDownloaded(model))
        return;
    // Nothing waits on the load; a dictation that needs the model meets its failure itself.
    m_transcriber.prepare(model);
    m_modelArrived();
}

std::optional<DownloadProblem> SpeechModelDownloads::spaceProblem() const
{
    return DownloadProblem::spaceCheck(DownloadProblem::speechModelSpace, m_files.availableSpace());
}

void SpeechModelDownloads::track(double fraction)
{
    // The estimate needs the time of each report as well as its fraction, so it has to be reset
    // for every new download.
    m_estimate.record(fraction, StartTiming::uptime());
    assign(m_modelTimeLeft, m_estimate.text(), this, &SpeechModelDownloads::changed);
}

void SpeechModelDownloads::startDownload(SpeechModel model)
{
    // Either kind of download blocks the other, as both share the estimate, the generation and the
    // task.
    if (m_downloadingModel || m_modelStage)
        return;
    assign(m_failedDownload, std::optional<SpeechModel>(), this, &SpeechModelDownloads::changed);
    assign(m_failedDownloadProblem, std::optional<DownloadProblem>(), this, &SpeechModelDownloads::changed);
    // Too little space is shown as a failed download of this model, and no run is started.
    if (const auto problem = spaceProblem()) {
        assign(m_failedDownload, std::optional<SpeechModel>(model), this, &SpeechModelDownloads::changed);
        assign(m_failedDownloadProblem, problem, this, &SpeechModelDownloads::changed);
        return;
    }
    assign(m_downloadingModel, std::optional<SpeechModel>(model), this, &SpeechModelDownloads::changed);
    assign(m_modelProgress, 0.0, this, &SpeechModelDownloads::changed);
    m_estimate = TimeRemaining();
    runDownload(model, ++m_downloadGeneration, false);
}

void SpeechModelDownloads::downloadModel()
{
    if (m_modelStage || m_downloadingModel)
        return;
    assign(m_modelDownloadProblem, std::optional<DownloadProblem>(), this, &SpeechModelDownloads::changed);
    assign(m_modelDownloadCancelled, false, this, &SpeechModelDownloads::changed);
    if (const auto problem = spaceProblem()) {
        assign(m_modelDownloadProblem, problem, this, &SpeechModelDownloads::changed);
        return;
    }
    // Setting the stage marks a first run as active: progress reports are dropped while it is
    // empty, and cancelDownload reads it to tell which kind was running.
    assign(m_modelStage, std::optional(Transcriber::DownloadStage::downloadingAt(0)), this,
           &SpeechModelDownloads::changed);
    m_estimate = TimeRemaining();
    runDownload(SpeechModel::chosen(), ++m_downloadGeneration, true);
}

namespace {

// One download task: its own end, and the preparation it runs once the previous task ended.
struct DownloadRun
{
    QPromise<void> end;
    QFuture<void> preparation;
    bool cancelled = false;
    // Set once `preparation` holds a real future. Before that, a cancel can only leave the
    // `cancelled` mark for the run to find when its turn comes.
    bool started = false;
};

} // namespace

// Sets up the run's shared state, then three steps: `begin` starts the preparation, `progress`
// passes on its reports, and `ended` cleans up and publishes the result. The lambdas share
// ownership of the run, so it lives as long as one of them may still be called.
void SpeechModelDownloads::runDownload(SpeechModel model, int number, bool firstRun)
{
    auto run = std::make_shared<DownloadRun>();
    run->end.start();
    // Copied before m_downloadTask is replaced by this run's own end, which the next run will wait
    // for in turn.
    const std::optional<QFuture<void>> previous = m_downloadTask;
    m_downloadTask = run->end.future();
    m_cancelDownloadRun = [run] {
        run->cancelled = true;
        if (run->started)
            run->preparation.cancel();
    };

    const auto progress = [this, model, number, firstRun](const Transcriber::DownloadStage &stage) {
        // Queued, so the state is changed on this object's thread whichever thread reports the
        // progress.
        QMetaObject::invokeMethod(this, [this, model, number, firstRun, stage] {
            // If run 3 is cancelled, the generation becomes 4, and reports of run 3 still in the
            // queue stop here.
            if (number != m_downloadGeneration)
                return;
            if (firstRun) {
                if (!m_modelStage)
                    return;
                assign(m_modelStage, std::optional(stage), this, &SpeechModelDownloads::changed);
                if (stage.kind == Transcriber::DownloadStage::downloading)
                    track(stage.fraction);
                return;
            }
            if (m_downloadingModel != std::optional<SpeechModel>(model))
                return;
            if (stage.kind == Transcriber::DownloadStage::preparing) {
                // Preparing comes with the download itself done, so the bar stays full and a text
                // replaces the time estimate.
                assign(m_modelProgress, 1.0, this, &SpeechModelDownloads::changed);
                assign(m_modelTimeLeft, QStringLiteral("Getting the model ready…"), this,
                       &SpeechModelDownloads::changed);
            } else {
                assign(m_modelProgress, stage.fraction, this, &SpeechModelDownloads::changed);
                track(stage.fraction);
            }
        }, Qt::QueuedConnection);
    };

    const auto ended = [this, run, model, number, firstRun](bool cancelled, bool wasComplete,
                                                            const QFuture<void> &preparation) {
        // A superseded run still removes its partial files and finishes its future, but leaves the
        // problem, stage and downloading state alone.
        const bool current = number == m_downloadGeneration;
        if (cancelled) {
            // Files that were complete before this download began are the user's model, not a
            // partial download.
            if (!wasComplete)
                m_files.remove(model);
        } else {
            std::optional<DownloadProblem> problem;
            try {
                // Waiting on the finished future rethrows the exception it carries, which is how
                // the failure is obtained here.
                QFuture<void>(preparation).waitForFinished();
            } catch (const SpeechFailure &failure) {
                problem = DownloadProblem(failure);
            } catch (...) {
                problem = DownloadProblem::make(DownloadProblem::unknown);
            }
            if (problem && current) {
                qCCritical(logDictation).noquote()
                    << QStringLiteral("Speech model download failed: %1").arg(problem->description());
                if (firstRun) {
                    assign(m_modelDownloadProblem, problem, this, &SpeechModelDownloads::changed);
                } else {
                    assign(m_failedDownload, std::optional<SpeechModel>(model), this, &SpeechModelDownloads::changed);
                    assign(m_failedDownloadProblem, problem, this, &SpeechModelDownloads::changed);
                    Notice::show(DictationNotices::downloadFailedText(*problem));
                }
            }
            if (firstRun && current) {
                assign(m_modelStage, std::optional<Transcriber::DownloadStage>(), this, &SpeechModelDownloads::changed);
                if (m_files.isDownloaded(model))
                    assign(m_modelDownloadCancelled, false, this, &SpeechModelDownloads::changed);
            }
        }
        if (!firstRun && current && m_downloadingModel)
            assign(m_downloadingModel, std::optional<SpeechModel>(), this, &SpeechModelDownloads::changed);
        if (cancelled || !firstRun)
            assign(m_modelsChanged, m_modelsChanged + 1, this, &SpeechModelDownloads::changed);
        if (!cancelled)
            m_modelArrived();
        // Finished last, so a waiting run starts only after the files of a cancelled one have been
        // removed.
        run->end.finish();
    };

    const auto begin = [this, run, model, progress, ended] {
        if (run->cancelled) {
            // Cancelled while still waiting its turn: this run wrote nothing, so `wasComplete` is
            // passed as true to keep `ended` from removing files.
            ended(true, true, QFuture<void>());
            return;
        }
        // Must be read before prepare starts, as afterwards complete files could not be told from
        // those this run fetched.
        const bool wasComplete = m_files.isDownloaded(model);
        run->started = true;
        run->preparation = m_transcriber.prepare(model, progress);
        FutureWatch::onDone(run->preparation, this, [run, ended, wasComplete](QFuture<void> done) {
            // A failed future also reads as cancelled: only one without its exception was.
            bool failed = false;
            try {
                done.waitForFinished();
            } catch (...) {
                failed = true;
            }
            ended(run->cancelled || (done.isCanceled() && !failed), wasComplete, done);
        });
    };

    // Starting while the previous run is still winding down would let its cleanup delete files
    // that the new run is writing.
    if (previous && !previous->isFinished())
        FutureWatch::onDone(*previous, this, [begin](QFuture<void>) { begin(); });
    else
        begin();
}

// Clears the visible state at once, without waiting for the run to stop. Raising the generation
// makes its later reports stale, while its file cleanup still happens in `ended`.
void SpeechModelDownloads::cancelDownload()
{
    if (m_cancelDownloadRun)
        m_cancelDownloadRun();
    ++m_downloadGeneration;
    // Read before m_modelStage is cleared, since only a first run is remembered as cancelled.
    const bool wasFirstRun = m_modelStage.has_value();
    assign(m_downloadingModel, std::optional<SpeechModel>(), this, &SpeechModelDownloads::changed);
    assign(m_modelStage, std::optional<Transcriber::DownloadStage>(), this, &SpeechModelDownloads::changed);
    assign(m_modelDownloadProblem, std::optional<DownloadProblem>(), this, &SpeechModelDownloads::changed);
    if (wasFirstRun)
        assign(m_modelDownloadCancelled, true, this, &SpeechModelDownloads::changed);
    assign(m_modelsChanged, m_modelsChanged + 1, this, &SpeechModelDownloads::changed);
}

// The chosen model and the one being downloaded are left alone, without any notice.
void SpeechModelDownloads::remove(SpeechModel model)
{
    if (model == SpeechModel::chosen())
        return;
    if (m_downloadingModel == std::optional<SpeechModel>(model))
        return;
    // Queued, so the removal runs from the event loop after the caller has returned; the model is
    // unloaded before its files go.
    QMetaObject::invokeMethod(this, [this, model] {
        m_transcriber.unload(model);
        m_files.remove(model);
        assign(m_modelsChanged, m_modelsChanged + 1, this, &SpeechModelDownloads::changed);
    }, Qt::QueuedConnection);
}
