/*
 * Takes queued files through a chain of asynchronous steps, one file at a time. startWorker()
 * posts pass(), which picks the first waiting item and opens it; readPiece() and hear() then
 * alternate until the last piece, finish() polishes the joined text, and done() or stepFailed()
 * records the outcome and calls pass() again. The item list can change between steps, so a step
 * finds its item again by id and checks the worker's cancelled flag before going on. m_worker
 * stays set until endLoop(), which keeps two loops from running at once.
 */
#include "FileTranscriptionQueue.h"

#include "AudioFileLoader.h"
#include "SpeechError.h"
#include "Utils/Clock.h"
#include "Utils/FileAudioError.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"
#include "Utils/NativePath.h"

#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <sys/stat.h>

namespace {

using FutureWatch::Settled;

// Runs a blocking step on the decoding threads; an exception it throws travels in the future.
template <typename T, typename Step>
QFuture<T> inBackground(Step step)
{
    return QtConcurrent::run(AudioFileLoader::pool(), [step = std::move(step)](QPromise<T> &promise) {
        try {
            promise.addResult(step());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// The item with the id, or the end of the list.
template <typename Items>
auto findItem(Items &items, const QUuid &id)
{
    return std::find_if(items.begin(), items.end(), [&](const auto &item) { return item.id == id; });
}

// The file was not there, or not under the name it came with: trying it again cannot help until
// it is added from where it is now.
bool isGone(const std::exception_ptr &error)
{
    // Rethrowing is how the type inside an exception_ptr is told apart. A null pointer or any
    // other exception counts as not gone, which leaves the item open to another try.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const FileAudioError &fileError) {
        return fileError == FileAudioError::missing || fileError == FileAudioError::unreadableName;
    } catch (...) {
    }
    return false;
}

// A folder is at the file's path (at the end of a link too).
bool isFolder(const QUrl &url)
{
    // A path that stat() cannot reach is not called a folder, so a missing file is still queued
    // and fails later, when it is opened.
    struct stat info {};
    return url.isLocalFile() && ::stat(NativePath::of(url).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The speech step failed because the model's files are not there: nothing about the file.
bool isModelMissing(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SpeechFailure &failure) {
        return failure.error() == SpeechError::modelNotDownloaded || failure.error() == SpeechError::downloadFailed;
    } catch (...) {
    }
    return false;
}

double secondsOf(std::size_t samples)
{
    return double(samples) / double(Recording::sampleRate);
}

const char *stateName(FileTranscriptionQueue::State::Case state)
{
    switch (state) {
    case FileTranscriptionQueue::State::done:
        return "done";
    case FileTranscriptionQueue::State::failed:
        return "failed";
    case FileTranscriptionQueue::State::waiting:
        return "waiting";
    case FileTranscriptionQueue::State::reading:
        return "reading";
    case FileTranscriptionQueue::State::transcribing:
        return "transcribing";
    }
    return "unknown";
}

// States and counts only: neither the file's name nor its text is logged.
void logFinished(const FileTranscriptionQueue::State &state,
                 const QList<FileTranscriptionQueue::Item> &items)
{
    // Runs after the item's new state is stored, so the item that just finished is not counted as
    // still to do.
    const auto toDo =
        std::count_if(items.begin(), items.end(), [](const auto &item) { return !item.isFinished(); });
    // For a failed item the text field holds the message, so its length is not reported as
    // characters.
    const qint64 characters = state.value == FileTranscriptionQueue::State::done ? state.text.size() : 0;
    qCInfo(logSpeech, "File queue: an item finished (%s, %lld characters); %lld still to do",
           stateName(state.value), characters, qint64(toDo));
}

} // namespace

// One run of the worker loop. A cancelled worker finishes the step in progress, drops its
// result and ends.
struct FileTranscriptionQueue::Worker
{
    // The steps hold the worker by shared pointer, so each callback reads the flag of the run it
    // belongs to.
    bool cancelled = false;
};

// The file in progress.
struct FileTranscriptionQueue::Job
{
    QUuid id;
    std::shared_ptr<AudioPieces> pieces;
    QStringList texts;
    // The sum over all pieces, which gives the decoded length once the last piece has been heard.
    std::size_t samples = 0;
    int piecesHeard = 0;
};

FileTranscriptionQueue::FileTranscriptionQueue(Speech speech, Polish polish, Load load,
                                               QObject *parent)
    : QObject(parent)
    , m_load(load ? std::move(load) : Load(&AudioFileLoader::pieces))
    , m_speech(std::move(speech))
    , m_polish(std::move(polish))
{
}

FileTranscriptionQueue::~FileTranscriptionQueue() = default;

QString FileTranscriptionQueue::modelMissingMessage()
{
    return QStringLiteral("The speech model isn’t on this computer yet. Open Settings, then "
                          "Speech recognition, to get it.");
}

QString FileTranscriptionQueue::noSpeechMessage()
{
    return QStringLiteral("Wendlow didn’t hear any speech in this file.");
}

QString FileTranscriptionQueue::folderMessage()
{
    return QStringLiteral("This is a folder, not a recording. Add the recordings in it instead.");
}

QString FileTranscriptionQueue::stoppedMessage()
{
    return QStringLiteral("This file was stopped.");
}

QString FileTranscriptionQueue::reason(const std::exception_ptr &error)
{
    // Picks the message by exception type. A SpeechFailure other than transcriptionFailed gets the
    // text about the missing model; a null pointer or an unknown exception gets the general one at
    // the end.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const FileAudioError &fileError) {
        return fileError.message();
    } catch (const SpeechFailure &failure) {
        if (failure.error() == SpeechError::transcriptionFailed)
            return QStringLiteral("Wendlow couldn’t turn this file into text. Try it again, or try "
                                  "a different file.");
        return modelMissingMessage();
    } catch (...) {
    }
    return QStringLiteral("Something went wrong with this file. Try it again.");
}

bool FileTranscriptionQueue::canRetry(const Item &item)
{
    // The flag covers what the URL alone cannot tell: add() clears it for a folder, even one whose
    // name ends like a recording.
    return item.state.value == State::failed && item.state.retryable && AudioFileLoader::isSupported(item.url);
}

bool FileTranscriptionQueue::isWorking() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const Item &item) { return !item.isFinished(); });
}

QSet<QUrl> FileTranscriptionQueue::filesInUse() const
{
    QSet<QUrl> files;
    for (const Item &item : m_items) {
        if (item.state.value != State::done)
            files.insert(item.url);
    }
    return files;
}

void FileTranscriptionQueue::setItems(QList<Item> items)
{
    // An unchanged list is not announced, so callers such as removeWhere() can pass their result
    // on without checking whether it dropped anything.
    if (items == m_items)
        return;
    m_items = std::move(items);
    Q_EMIT itemsChanged();
}

void FileTranscriptionQueue::change(const QUuid &id, const std::function<void(Item &)> &edit)
{
    // Edited in place: copying the whole list for one item made every step cost the queue's length.
    const auto found = findItem(m_items, id);
    // The item may have been removed while a step ran in the background; its late result is then
    // dropped here.
    if (found == m_items.end())
        return;
    // The edit works on a copy so that the outcome can be compared with the stored item, and an
    // edit that changes nothing sends no signal.
    Item edited = *found;
    edit(edited);
    if (edited == *found)
        return;
    *found = std::move(edited);
    Q_EMIT itemsChanged();
}

void FileTranscriptionQueue::add(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    // One hand-over is one change, however many files it brings.
    m_items.reserve(m_items.size() + urls.size());
    // Counts only what the worker will take up. A folder, a file of another kind and an accepted
    // file give three added and one waiting; the two refused ones stay in the list as failed
    // items.
    qsizetype waiting = 0;
    for (const QUrl &url : urls) {
        Item item{QUuid::createUuid(), url, {}, std::nullopt, std::nullopt};
        // A folder is said as one, whatever its name ends in.
        if (isFolder(url))
            item.state = {State::failed, folderMessage(), false};
        else if (!AudioFileLoader::isSupported(url))
            item.state = {State::failed, FileAudioError(FileAudioError::notAudio).message(), false};
        else
            ++waiting;
        m_items.append(std::move(item));
    }
    qCInfo(logSpeech, "File queue: %lld added (%lld waiting); %lld in the queue", qint64(urls.size()),
           qint64(waiting), qint64(m_items.size()));
    Q_EMIT itemsChanged();
    // Harmless when nothing was accepted: the pass finds no waiting item and ends the loop.
    startWorker();
}

void FileTranscriptionQueue::remove(const QUuid &id)
{
    const auto found = findItem(std::as_const(m_items), id);
    if (found == m_items.cend())
        return;
    // Read before setItems() replaces the list, because found points into the old one.
    const bool running = found->state.value == State::reading
                         || found->state.value == State::transcribing;
    QList<Item> items = m_items;
    items.removeAt(found - m_items.cbegin());
    setItems(std::move(items));
    // Only the item in progress is reading or transcribing, so its removal has to stop the worker.
    // Removing a waiting or finished item leaves the current file running.
    if (running && m_worker)
        m_worker->cancelled = true;
}

void FileTranscriptionQueue::retry(const QUuid &id)
{
    const auto found = findItem(std::as_const(m_items), id);
    if (found == m_items.cend() || !canRetry(*found))
        return;
    // The fresh state also resets retryable and awaitsModel to their defaults. The item keeps its
    // place, so it goes ahead of waiting items that stand after it.
    change(id, [](Item &item) { item.state = {State::waiting, {}}; });
    startWorker();
}

void FileTranscriptionQueue::cancelAll()
{
    removeWhere([](const Item &item) { return !item.isFinished(); });
    // m_worker is not cleared here, because its current step is still running. Files added before
    // that step settles are picked up by endLoop().
    if (m_worker)
        m_worker->cancelled = true;
}

int FileTranscriptionQueue::modelInstalled()
{
    QList<Item> items = m_items;
    int waiting = 0;
    for (Item &item : items) {
        if (item.state.value == State::failed && item.state.awaitsModel) {
            item.state = {State::waiting, {}};
            ++waiting;
        }
    }
    // Without a match there is neither a signal nor a new worker.
    if (waiting == 0)
        return 0;
    setItems(std::move(items));
    startWorker();
    return waiting;
}

void FileTranscriptionQueue::clearFinished()
{
    removeWhere([](const Item &item) { return item.isFinished(); });
}

int FileTranscriptionQueue::clear(const QSet<QUuid> &ids)
{
    // An id whose item is still waiting or in progress is passed over, so clearing does not stop
    // the worker.
    return removeWhere(
        [&](const Item &item) { return item.isFinished() && ids.contains(item.id); });
}

int FileTranscriptionQueue::removeWhere(const std::function<bool(const Item &)> &drop)
{
    QList<Item> items = m_items;
    const auto removed = items.removeIf(drop);
    setItems(std::move(items));
    return int(removed);
}

void FileTranscriptionQueue::startWorker()
{
    // One loop at a time: a running worker finds new waiting items by itself, and a cancelled one
    // is followed up by endLoop().
    if (m_worker)
        return;
    auto worker = std::make_shared<Worker>();
    m_worker = worker;
    // The loop begins once the caller's own changes are done, as a task of the main thread.
    QMetaObject::invokeMethod(this, [this, worker] { pass(worker); }, Qt::QueuedConnection);
}

void FileTranscriptionQueue::endLoop(const std::shared_ptr<Worker> &worker)
{
    // Has to come before the restart below, since startWorker() does nothing while a worker is
    // set.
    if (m_worker == worker)
        m_worker.reset();
    // Items can be waiting here when the run was cancelled, for example the files after a removed
    // one; they need a new worker.
    const bool waiting = std::any_of(m_items.begin(), m_items.end(), [](const Item &item) {
        return item.state.value == State::waiting;
    });
    if (waiting)
        startWorker();
}

void FileTranscriptionQueue::pass(const std::shared_ptr<Worker> &worker)
{
    if (worker->cancelled)
        return endLoop(worker);
    const auto next = std::find_if(m_items.cbegin(), m_items.cend(), [](const Item &item) {
        return item.state.value == State::waiting;
    });
    if (next == m_items.cend())
        return endLoop(worker);

    auto job = std::make_shared<Job>();
    // Id and URL are copied out before change(), which edits the list and signals listeners, so
    // the iterator must not be used after it.
    job->id = next->id;
    const QUrl url = next->url;
    change(job->id, [](Item &item) {
        item.state = {State::reading, {}};
        item.startedAt = Clock::now();
    });

    // The background step gets its own copy of the loader and does not touch the queue from
    // another thread.
    const Load load = m_load;
    const QFuture<std::shared_ptr<AudioPieces>> opening =
        inBackground<std::shared_ptr<AudioPieces>>([load, url] { return std::shared_ptr<AudioPieces>(load(url)); });
    FutureWatch::onSettled(opening, this, [this, worker, job](Settled<std::shared_ptr<AudioPieces>> opened) {
        // A loader that returns a null pointer fails like one that throws. There is no exception
        // in that case, so reason() gives its general message.
        if (!opened.value || !*opened.value)
            return stepFailed(worker, job, opened.error, opened.cancelled);
        if (worker->cancelled)
            return endLoop(worker);
        job->pieces = *opened.value;
        readPiece(worker, job);
    });
}

void FileTranscriptionQueue::readPiece(const std::shared_ptr<Worker> &worker,
                                       const std::shared_ptr<Job> &job)
{
    // The shared pointer keeps the decoder alive for the background read even if the queue and the
    // job go away. next() is called again only after the previous piece has been heard, so reads
    // of one file do not overlap.
    const std::shared_ptr<AudioPieces> pieces = job->pieces;
    const QFuture<AudioPieces::Piece> reading = inBackground<AudioPieces::Piece>([pieces] { return pieces->next(); });
    FutureWatch::onSettled(reading, this, [this, worker, job](Settled<AudioPieces::Piece> read) {
        if (!read.value)
            return stepFailed(worker, job, read.error, read.cancelled);
        if (worker->cancelled)
            return endLoop(worker);
        hear(worker, job, std::move(*read.value));
    });
}

void FileTranscriptionQueue::hear(const std::shared_ptr<Worker> &worker,
                                  const std::shared_ptr<Job> &job, AudioPieces::Piece piece)
{
    const std::size_t length = piece.audio.samples.size();
    if (job->piecesHeard == 0) {
        // The length is known once the first piece is decoded; for a file of several pieces
        // the container's statement stands in until the end.
        double seconds = secondsOf(length);
        // The larger value wins: with 600 seconds decoded and 1500 stated the item shows 1500, and
        // with nothing stated it shows 600. done() replaces this with the counted length.
        if (!piece.last)
            seconds = std::max(seconds, job->pieces->statedSeconds().value_or(0.0));
        change(job->id, [seconds](Item &item) {
            item.audioSeconds = seconds;
            item.state = {State::transcribing, {}};
        });
    }
    job->samples += length;
    ++job->piecesHeard;
    const bool last = piece.last;

    QFuture<QString> heard;
    // An empty piece skips the speech step but takes the same path through a ready future, so the
    // last flag and the joining still work.
    if (length == 0) {
        heard = QtFuture::makeReadyFuture(QString());
    } else {
        // An exception thrown by the call itself is put into a future, so it reaches stepFailed()
        // like one that arrives later.
        try {
            heard = m_speech(piece.audio);
        } catch (...) {
            heard = QtFuture::makeExceptionalFuture<QString>(std::current_exception());
        }
    }
    // The samples are let go before the next step is arranged. The length and the last flag were
    // taken out above because the piece is empty from here on.
    piece = {};
    FutureWatch::onSettled(heard, this, [this, worker, job, last](Settled<QString> text) {
        if (!text.value)
            return stepFailed(worker, job, text.error, text.cancelled);
        if (worker->cancelled)
            return endLoop(worker);
        const QString trimmed = text.value->trimmed();
        // Blank texts are left out so that joining adds no double space: "a", "" and "b" become "a
        // b".
        if (!trimmed.isEmpty())
            job->texts.append(trimmed);
        if (last)
            finish(worker, job);
        else
            readPiece(worker, job);
    });
}

void FileTranscriptionQueue::finish(const std::shared_ptr<Worker> &worker,
                                    const std::shared_ptr<Job> &job)
{
    const QString raw = job->texts.join(QLatin1Char(' '));
    if (!m_polish)
        return done(worker, job, raw.trimmed());
    // Polishing is optional to the result: if its future fails or is cancelled, the raw text is
    // kept and the item still ends as done.
    FutureWatch::onSettled(m_polish(raw), this, [this, worker, job, raw](Settled<QString> polished) {
        if (worker->cancelled)
            return endLoop(worker);
        done(worker, job, (polished.value ? *polished.value : raw).trimmed());
    });
}

void FileTranscriptionQueue::done(const std::shared_ptr<Worker> &worker, const std::shared_ptr<Job> &job,
                                  const QString &text)
{
    const double seconds = secondsOf(job->samples);
    const bool several = job->piecesHeard > 1;
    // Text that is empty after trimming makes a failure, whether no piece held speech or polishing
    // left nothing. It stays retryable by default.
    const State state = text.isEmpty() ? State{State::failed, noSpeechMessage()} : State{State::done, text};
    // With a single piece, hear() already stored the exact length; with several, the estimate is
    // replaced by the count.
    change(job->id, [&](Item &item) {
        if (several)
            item.audioSeconds = seconds;
        item.state = state;
    });
    logFinished(state, m_items);
    // Goes through pass() even after a cancellation, since pass() checks the flag first and ends
    // the loop.
    pass(worker);
}

void FileTranscriptionQueue::stepFailed(const std::shared_ptr<Worker> &worker,
                                        const std::shared_ptr<Job> &job,
                                        const std::exception_ptr &error, bool cancelled)
{
    // A step cancelled together with its worker ends quietly. A future cancelled on its own goes
    // on below and leaves the item failed with the stopped message.
    if (cancelled && worker->cancelled)
        return endLoop(worker);
    const QString message = cancelled ? stoppedMessage() : reason(error);
    // The last two values are retryable and awaitsModel. A cancelled step gives true and false, a
    // missing file false and false, a model that is not downloaded true and true.
    const State failed{State::failed, message, cancelled || !isGone(error), !cancelled && isModelMissing(error)};
    change(job->id, [&](Item &item) { item.state = failed; });
    logFinished(failed, m_items);
    // A failure ends only this file; the same worker goes on with the next waiting one.
    pass(worker);
}
