/*
 * Runs the cleanup model's download, removal and file check as tasks on a one-thread pool and
 * brings their results back to the main thread. A download goes from startDownload to
 * reportProgress and finishDownload, which both carry the generation number it began with.
 * Stopping raises that number, so whatever the old task still posts is recognised as stale. A
 * wanted flag in the defaults outlives the process and lets resumeIfNeeded start an unfinished
 * download again.
 */
#include "Cleanup.h"

#include "SpeechKit/DownloadProblem.h"
#include "Store/Defaults.h"
#include "Utils/Assign.h"
#include "Utils/Clock.h"
#include "Utils/Log.h"

#include <QtConcurrent>

namespace {

const QString tryAgain = QStringLiteral("Try Again");

} // namespace

Cleanup &Cleanup::shared()
{
    static Cleanup *instance = new Cleanup(Options{});
    return *instance;
}

// Members initialise in the order the header declares them: m_files must stay ahead of
// m_isDownloaded and m_engine, which both read it.
Cleanup::Cleanup(Options options, QObject *parent)
    : QObject(parent)
    , m_files(std::move(options.files))
    , m_freeSpace(std::move(options.freeSpace))
    , m_isDownloaded(m_files.isDownloaded())
    , m_unavailableDescription(CleanupModelFiles::unavailableReason(options.physicalMemory).value_or(QString()))
    , m_engine(std::make_unique<CleanupEngine>(m_files.folder(), std::move(options.loader)))
{
    m_timeLeft = m_estimate.text();
    if (!m_freeSpace)
        m_freeSpace = &DownloadProblem::availableSpace;
    m_fileWork.setMaxThreadCount(1);
    m_fileWork.setExpiryTimeout(-1);
    // The signal comes from the engine's worker thread; queued delivery moves the check to this
    // object's thread, where the state may be touched.
    connect(m_engine.get(), &CleanupEngine::loadFailed, this, &Cleanup::checkFilesAfterLoadFailure,
            Qt::QueuedConnection);
}

Cleanup::~Cleanup()
{
    // Tasks post to this object, so they must end before its members go; the flag keeps the wait
    // from lasting a whole download.
    if (m_cancel)
        m_cancel->store(true);
    m_fileWork.waitForDone();
}

void Cleanup::startDownload(const QString &source)
{
    if (m_isDownloading || m_isDownloaded || !m_unavailableDescription.isEmpty())
        return;
    // Bytes already downloaded need no room again; a folder about to be deleted counts nothing.
    const qint64 onDisk = m_pendingDeletions > 0 ? 0 : m_files.bytesOnDisk();
    // The room still needed is the fixed allowance less the files that are complete, held at zero.
    // With the 2263022417-byte model.safetensors in place, that many bytes fewer are asked for; a
    // partial file lowers nothing.
    const qint64 needed = qMax<qint64>(0, DownloadProblem::cleanupSpace - onDisk);
    if (const auto problem = DownloadProblem::spaceCheck(needed, m_freeSpace(m_files.folder()))) {
        setError(problem->message(tryAgain));
        qCInfo(logCleanup) << "AI cleanup download not started: not enough free space";
        return;
    }
    qCInfo(logCleanup, "AI cleanup download started from %s", qUtf8Printable(source));
    setWanted(true);

    setDownloading(true);
    setError(QString());
    setProgress(0);
    m_estimate = TimeRemaining();
    setTimeLeft(m_estimate.text());

    const quint64 generation = ++m_downloadGeneration;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    // The task works on its own copy of m_files and shares ownership of the flag, so it can still
    // read the flag after stopDownloadTask has reset m_cancel.
    QFuture<std::optional<DownloadError>> task = QtConcurrent::run(&m_fileWork, [this, files = m_files, cancel, generation] {
        if (cancel->load())
            return std::optional<DownloadError>(DownloadError::make(DownloadError::Domain::cancelled, 0));
        return files.download(
            [this, generation](double fraction) {
                QMetaObject::invokeMethod(this, [this, generation, fraction] { reportProgress(generation, fraction); },
                                          Qt::QueuedConnection);
            },
            [cancel] { return cancel->load(); });
    });
    task.then(this, [this, generation](const std::optional<DownloadError> &error) { finishDownload(generation, error); });
}

void Cleanup::reportProgress(quint64 generation, double fraction)
{
    // Reports of a cancelled or replaced download are dropped.
    if (generation != m_downloadGeneration || !m_isDownloading)
        return;
    setProgress(fraction);
    m_estimate.record(fraction, double(Clock::monotonicMs()) / 1000.0);
    setTimeLeft(m_estimate.text());
}

void Cleanup::finishDownload(quint64 generation, const std::optional<DownloadError> &error)
{
    const bool cancelled = error && error->domain == DownloadError::Domain::cancelled;
    if (generation != m_downloadGeneration) {
        // A task that was cancelled: a newer download, or none, owns the state now, and a late
        // end of any kind leaves that state alone.
        if (cancelled)
            qCInfo(logCleanup) << "AI cleanup download cancelled";
        else
            qCDebug(logCleanup) << "a cancelled AI cleanup download ended before it saw the cancel";
        return;
    }
    m_cancel.reset();
    if (!error) {
        // Read back from the folder rather than assumed. It must come before preload, which
        // returns at once while the model does not read as installed.
        setDownloaded(m_files.isDownloaded());
        setWanted(false);
        m_filesCheckedAfterLoadFailure = false;
        qCInfo(logCleanup) << "AI cleanup downloaded";
        preload();
    } else if (cancelled) {
        qCInfo(logCleanup) << "AI cleanup download cancelled";
    } else {
        // The wanted flag stays set on this path, so the next launch tries the download again.
        const DownloadProblem problem(*error);
        setError(problem.message(tryAgain));
        qCCritical(logCleanup, "AI cleanup download failed: %s", qUtf8Printable(problem.description()));
        qCDebug(logCleanup, "download error: %s", qUtf8Printable(error->description()));
    }
    // Comes last, so listeners find the result or the error already in place when downloading
    // turns false.
    setDownloading(false);
}

// finishDownload ignores a task with an old number, so the state is settled here without waiting
// for the task. The flag must be set before the pointer is dropped, because this object cannot
// reach the task afterwards.
void Cleanup::stopDownloadTask()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    ++m_downloadGeneration;
    setDownloading(false);
    setWanted(false);
}

void Cleanup::cancelDownload()
{
    qCInfo(logCleanup) << "AI cleanup download cancelled by the person";
    stopDownloadTask();
    // Deleted once the cancelled task has ended; the next download starts from nothing.
    deleteFolder();
}

// Counts deletions instead of keeping a flag, since cancel, start, cancel can queue two. The count
// rises when a deletion is queued and falls after it has run; in between, startDownload treats the
// folder as empty.
QFuture<bool> Cleanup::deleteFolder()
{
    ++m_pendingDeletions;
    return QtConcurrent::run(&m_fileWork, [files = m_files] { return files.remove(); })
        .then(this, [this](bool removed) {
            --m_pendingDeletions;
            return removed;
        });
}

QFuture<void> Cleanup::remove()
{
    if (m_isDownloading) {
        qCInfo(logCleanup) << "AI cleanup download stopped for the removal";
        stopDownloadTask();
    }
    // This also discards a load still in progress, so the model does not settle in memory after
    // its files have gone.
    m_engine->unload();
    return deleteFolder().then(this, [this](bool) {
        setDownloaded(false);
        setProgress(0);
        setWanted(false);
        qCInfo(logCleanup) << "AI cleanup removed";
    });
}

void Cleanup::preload()
{
    if (!m_isDownloaded || !m_unavailableDescription.isEmpty())
        return;
    // A failed load is ignored here; the next dictation tries again.
    m_engine->prepare().onFailed(this, [] {});
}

void Cleanup::resumeIfNeeded()
{
    if (m_isDownloaded)
        return;
    // Files placed by hand are checked as a download checks its own, and taken or refused.
    if (Defaults::shared().boolValue(QLatin1String(downloadWantedKey)).value_or(false))
        startDownload(QLatin1String(launchSource));
    else if (m_files.hasPlacedFiles())
        startDownload(QLatin1String(placedSource));
}

void Cleanup::checkFilesAfterLoadFailure()
{
    // Files that fail their hashes are deleted, so the model reads as not installed and can be
    // downloaded again. Good files are checked once per download, not after every failed load.
    if (!m_isDownloaded || m_isDownloading || m_filesCheckedAfterLoadFailure)
        return;
    // Set before the task is queued, so further failed loads do not queue the same check again.
    m_filesCheckedAfterLoadFailure = true;
    QtConcurrent::run(&m_fileWork, [files = m_files] { return files.verifyInstalled(); })
        .then(this, [this](bool allMatch) {
            if (allMatch || m_isDownloading)
                return;
            qCWarning(logCleanup) << "AI cleanup files failed their check and were deleted";
            m_engine->unload();
            setDownloaded(m_files.isDownloaded());
            if (!m_isDownloaded)
                m_filesCheckedAfterLoadFailure = false;
        });
}

void Cleanup::setWanted(bool wanted)
{
    Defaults::shared().setBool(QLatin1String(downloadWantedKey), wanted);
}

// Published state changes through these setters after construction; the constructor writes fields
// directly because nothing can be connected yet.
void Cleanup::setDownloaded(bool value)
{
    assign(m_isDownloaded, value, this, &Cleanup::isDownloadedChanged, &Cleanup::changed);
}

void Cleanup::setDownloading(bool value)
{
    assign(m_isDownloading, value, this, &Cleanup::isDownloadingChanged, &Cleanup::changed);
}

void Cleanup::setProgress(double value)
{
    assign(m_downloadProgress, value, this, &Cleanup::downloadProgressChanged, &Cleanup::changed);
}

void Cleanup::setError(const QString &value)
{
    assign(m_downloadError, value, this, &Cleanup::downloadErrorChanged, &Cleanup::changed);
}

void Cleanup::setTimeLeft(const QString &value)
{
    assign(m_timeLeft, value, this, &Cleanup::timeLeftChanged, &Cleanup::changed);
}
