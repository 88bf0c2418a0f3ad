/*
 * Writes a dictation's samples to a journal file as they arrive and later turns that file into a
 * stored recording. begin() makes the file with a header of zero sizes and starts the writer
 * thread; append() queues converted samples under the writer's lock, and run() swaps them out and
 * writes them without it. close() lets the queue drain, after which keep() or discard() settles
 * the file. seal() needs the file lock that goes with the writer's descriptor, so keep() has to
 * come after a finished close(). recover() takes leftover journals through the same steps as
 * keep().
 */
#include "RecordingJournal.h"

#include "AudioFiles.h"
#include "Dictation.h"
#include "ModelContext.h"
#include "Utils/Log.h"
#include "Utils/OwnerOnly.h"
#include "Utils/PrivateFolder.h"
#include "Utils/UuidName.h"
#include "Utils/WavFile.h"
#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int sampleRate = 16000;
constexpr qint64 headerBytes = 44;
const QString journalSuffix = QStringLiteral(".wav.journal");

// Lowest byte first, whatever the machine's own order: 16000 is 0x3E80, so four bytes become 80 3E
// 00 00.
void putLittleEndian(char *at, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

// A 16-bit mono PCM WAV header for `dataBytes` of samples.
std::array<char, headerBytes> header(quint32 dataBytes)
{
    std::array<char, headerBytes> bytes{};
    std::memcpy(bytes.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 of the 44 header bytes: one second of samples, 32000
    // bytes, gives 36 + 32000 = 32036.
    putLittleEndian(bytes.data() + 4, 36 + dataBytes, 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    putLittleEndian(bytes.data() + 16, 16, 4);
    putLittleEndian(bytes.data() + 20, 1, 2);              // PCM
    putLittleEndian(bytes.data() + 22, 1, 2);              // mono
    putLittleEndian(bytes.data() + 24, sampleRate, 4);
    putLittleEndian(bytes.data() + 28, sampleRate * 2, 4); // bytes a second
    putLittleEndian(bytes.data() + 32, 2, 2);              // bytes a frame
    putLittleEndian(bytes.data() + 34, 16, 2);             // bits a sample
    std::memcpy(bytes.data() + 36, "data", 4);
    putLittleEndian(bytes.data() + 40, dataBytes, 4);
    return bytes;
}

QString journalPath(const QString &folder, const QUuid &id)
{
    return QDir(folder).filePath(UuidName::of(id, {}, journalSuffix));
}

QString recordingName(const QUuid &id)
{
    return UuidName::of(id, {}, QStringLiteral(".wav"));
}

// Sets the sizes of a journal from its length: the number of frames it holds, or none when it
// is not a journal this kit wrote (a link, not a regular file, another header) or a running
// copy of Wendlow still writes it (it holds the file's lock until it closes it).
std::optional<qint64> seal(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<qint64> frames;
    struct stat info {};
    std::array<char, headerBytes> found{};
    // The lock is tried without waiting and conflicts even with another descriptor of this
    // process, so a journal still being written is given up at once. The length is read after the
    // lock is held, when the writer has stopped extending the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size >= headerBytes
        && ::pread(fd, found.data(), found.size(), 0) == headerBytes) {
        const std::array<char, headerBytes> empty = header(0);
        // Everything but the two sizes is what begin() wrote.
        const bool ours = std::memcmp(found.data(), empty.data(), 4) == 0
                          && std::memcmp(found.data() + 8, empty.data() + 8, 32) == 0;
        // Half a sample left by a cut-off write is dropped: a file of 32045 bytes holds 32001
        // after the header, which makes 16000 frames, and it is cut to 32044. Since the count
        // comes from the length, sealing a second time gives the same result.
        const qint64 count = std::min<qint64>((info.st_size - headerBytes) / 2, qint64(AudioFiles::maxFrames));
        if (ours) {
            const std::array<char, headerBytes> sealed = header(quint32(count * 2));
            if (::ftruncate(fd, headerBytes + count * 2) == 0 && ::pwrite(fd, sealed.data(), sealed.size(), 0) == headerBytes)
                frames = count;
        }
    }
    ::close(fd);
    return frames;
}

// lstat looks at the entry itself, so a link by this name stays where it is.
bool removeRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(native.constData()) == 0;
}

bool renameKeeping(const QString &from, const QString &to)
{
    return WholeFile::placeWithoutReplacing(QFile::encodeName(from), QFile::encodeName(to)) == 0;
}

enum class Kept { stored, tooShort, refused, notAJournal };

// The journal of `id` in `folder`, sealed, stored as a record of that id: see keep().
Kept keepJournal(ModelContext &context, const QString &folder, const QUuid &id, DictationStatus status,
                 const QDateTime &date)
{
    const QString path = journalPath(folder, id);
    const std::optional<qint64> frames = seal(path);
    if (!frames)
        return Kept::notAJournal;
    const double duration = double(*frames) / sampleRate;
    // At 16000 frames a second the limit is 8000 frames: 7999 are removed without a record, 8000
    // are kept.
    if (duration < RecordingJournal::shortestKept) {
        removeRegularFile(path);
        return Kept::tooShort;
    }
    auto *record = new Dictation({.id = id, .date = date, .status = status, .audioFileName = recordingName(id),
                                  .duration = duration});
    // The record is saved before the rename and already names the recording. A crash between the
    // two leaves a record and a journal of the same id, from which recover() can finish; the other
    // order could leave a recording that no record names.
    context.insert(record);
    if (!context.save()) {
        // No later save is to write a record whose recording is still the journal.
        context.remove(record);
        return Kept::refused;
    }
    // A failed rename still counts as stored, because the record is saved; recover() comes back to
    // the journal at the next launch.
    if (!renameKeeping(path, QDir(folder).filePath(recordingName(id))))
        qCWarning(logStore) << "A dictation's journal could not become its recording";
    return Kept::stored;
}

} // namespace

// The file and what waits to be written to it, shared with the writing thread, which may
// outlive the journal when the disk hangs past a close's deadline.
struct RecordingJournal::Writer
{
    int fd = -1;
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended;
    std::vector<int16_t> waiting;
    qint64 frames = 0;
    bool closing = false;
    bool done = false;
    std::optional<WriteFailure> failure;
    std::thread thread;

    void run()
    {
        // Trades places with `waiting` on each round, so that both buffers keep their memory for
        // reuse.
        std::vector<int16_t> batch;
        std::unique_lock held(lock);
        for (;;) {
            wake.wait(held, [this] { return !waiting.empty() || closing; });
            // An empty queue here means that `closing` is set, so samples taken before the close
            // are handled before the loop ends.
            if (waiting.empty())
                break;
            batch.swap(waiting);
            // Released for the disk write, so that append() waits for a swap at most and not for
            // the disk.
            held.unlock();
            // After a first failure later batches are taken and dropped: the queue does not grow,
            // and nothing is written behind a gap. Reading `failure` without the lock is fine here
            // because only this thread sets it.
            const int error = failure ? 0
                                      : WholeFile::writeAll(fd, reinterpret_cast<const char *>(batch.data()),
                                                            qsizetype(batch.size() * sizeof(int16_t)));
            held.lock();
            // Only whole batches are counted. What a failed batch got onto the disk is not in
            // `frames`, but seal() finds it by the file's length.
            if (error != 0 && !failure)
                failure = WriteFailure::fromErrno(error);
            else if (!failure)
                frames += qint64(batch.size());
            batch.clear();
        }
        const std::array<char, headerBytes> sealed = header(quint32(std::min<qint64>(frames, qint64(AudioFiles::maxFrames)) * 2));
        held.unlock();
        // After a failed write the header keeps its zero sizes, and seal() sets them later.
        if (!failure && ::pwrite(fd, sealed.data(), sealed.size(), 0) != headerBytes) {
            // Taken before the mutex is locked, since later calls may change errno.
            const int error = errno;
            held.lock();
            failure = WriteFailure::fromErrno(error);
            held.unlock();
        }
        ::close(fd);
        held.lock();
        // Set only after the descriptor is closed, so whoever sees `done` can get the file's lock.
        done = true;
        ended.notify_all();
    }
};

RecordingJournal::RecordingJournal(const QUuid &id, const QString &folder, int fd)
    : m_id(id), m_folder(folder), m_writer(std::make_shared<Writer>())
{
    m_writer->fd = fd;
    // The thread holds its own reference to the Writer, which keeps it alive after a detach, when
    // the journal object may be gone.
    m_writer->thread = std::thread([writer = m_writer] { writer->run(); });
}

RecordingJournal::~RecordingJournal()
{
    // Has no deadline, so it waits for the disk unless an earlier close gave up. The thread must
    // be joined or detached by then: destroying a joinable std::thread ends the process.
    close();
}

std::shared_ptr<RecordingJournal> RecordingJournal::begin(WriteFailure *failure)
{
    const auto failed = [failure](int error) -> std::shared_ptr<RecordingJournal> {
        if (failure)
            *failure = WriteFailure::fromErrno(error);
        return nullptr;
    };
    const QString folder = AudioFiles::folder();
    if (!PrivateFolder::own(folder) && !PrivateFolder::create(folder))
        return failed(errno);
    const QUuid id = QUuid::createUuid();
    const QByteArray path = QFile::encodeName(journalPath(folder, id));
    // O_EXCL insists on a new file, so an existing journal is never overwritten.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, OwnerOnly::fileMode);
    if (fd < 0)
        return failed(errno);
    // Held while the journal is written, so that another copy's recover() leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const std::array<char, headerBytes> empty = header(0);
    if (const int error = WholeFile::writeAll(fd, empty.data(), empty.size())) {
        ::close(fd);
        ::unlink(path.constData());
        return failed(error);
    }
    return std::shared_ptr<RecordingJournal>(new RecordingJournal(id, folder, fd));
}

void RecordingJournal::append(const float *samples, std::size_t count)
{
    {
        // Converted straight into what waits for the writer: a buffer's worth, under the lock.
        const std::lock_guard held(m_writer->lock);
        // Once this is set the writer may have ended, and samples added now would never be
        // written.
        if (m_writer->closing)
            return;
        std::vector<int16_t> &waiting = m_writer->waiting;
        const std::size_t from = waiting.size();
        // New samples go behind those not fetched yet: with 160 waiting and 320 arriving, they
        // fill places 160 to 479.
        waiting.resize(from + count);
        for (std::size_t i = 0; i < count; ++i)
            waiting[from + i] = WavFile::pcm16(samples[i]);
    }
    m_writer->wake.notify_one();
}

bool RecordingJournal::close(Deadline deadline)
{
    if (m_abandoned)
        return false;
    Writer &writer = *m_writer;
    std::unique_lock held(writer.lock);
    writer.closing = true;
    writer.wake.notify_one();
    const auto finished = [&writer] { return writer.done; };
    if (deadline == Deadline::max()) {
        writer.ended.wait(held, finished);
    } else if (!writer.ended.wait_until(held, deadline, finished)) {
        // The writer finishes on its own, or ends with the process.
        held.unlock();
        // A join would wait for the hanging disk. With m_abandoned set, later closes, the
        // destructor's included, return false at once.
        writer.thread.detach();
        m_abandoned = true;
        qCWarning(logStore) << "A dictation's journal was not written in time: the next launch finishes it";
        return false;
    }
    // failure() below locks the same mutex, which one thread must not lock twice.
    held.unlock();
    // A second close finds `done` set and the thread joined already, and just reports the result
    // again.
    if (writer.thread.joinable())
        writer.thread.join();
    return !failure();
}

std::optional<WriteFailure> RecordingJournal::failure() const
{
    const std::lock_guard held(m_writer->lock);
    return m_writer->failure;
}

double RecordingJournal::secondsOnDisk() const
{
    const std::lock_guard held(m_writer->lock);
    return double(m_writer->frames) / sampleRate;
}

void RecordingJournal::discard()
{
    close();
    // After a close that gave up, the writer may still have the file open; its writes then go to a
    // file without a name. After a keep() that renamed the journal nothing is left at this path,
    // and the recording stays.
    removeRegularFile(journalPath(m_folder, m_id));
}

bool RecordingJournal::keep(ModelContext &context, DictationStatus status, const QDateTime &date)
{
    // A journal whose writer still holds the lock comes back as notAJournal, which gives false
    // just as a refused save does.
    const Kept kept = keepJournal(context, m_folder, m_id, status, date);
    return kept == Kept::stored || kept == Kept::tooShort;
}

bool RecordingJournal::isJournalName(const QString &name)
{
    return UuidName::matches(name, {}, journalSuffix);
}

bool RecordingJournal::isWaiting(const QUuid &id)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(journalPath(AudioFiles::folder(), id)).constData(), &info) == 0
           && S_ISREG(info.st_mode);
}

int RecordingJournal::recover(ModelContext &context)
{
    const QString folder = AudioFiles::folder();
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + journalSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    QList<QUuid> journals;
    for (const QString &name : names) {
        // The pattern above lets any prefix through; only names that pass this check are cut down
        // to their id.
        if (isJournalName(name))
            journals.append(QUuid::fromString(name.left(name.size() - journalSuffix.size())));
    }
    if (journals.isEmpty())
        return 0;
    QHash<QUuid, Dictation *> stored;
    for (Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>{}))
        stored.insert(record->id(), record);

    int made = 0;
    for (const QUuid &id : std::as_const(journals)) {
        const QString path = journalPath(folder, id);
        if (const Dictation *record = stored.value(id)) {
            // Its record was stored; the journal is left only when a crash came between the
            // record and the rename that makes its recording.
            const QString recording = QDir(folder).filePath(recordingName(id));
            if (record->audioFileName() == recordingName(id) && !QFileInfo::exists(recording) && seal(path))
                renameKeeping(path, recording);
            else
                removeRegularFile(path);
            continue;
        }
        // The file's time is read before keepJournal() runs, since sealing writes to the file and
        // would make it look new.
        switch (keepJournal(context, folder, id, DictationStatus::interrupted, QFileInfo(path).lastModified())) {
        case Kept::stored:
            ++made;
            break;
        case Kept::refused:
            qCWarning(logStore) << "A dictation that an earlier run did not finish waits for the next launch";
            break;
        case Kept::tooShort:
        case Kept::notAJournal:
            break;
        }
    }
    if (made > 0)
        qCInfo(logStore) << "Kept" << made << "dictations that an earlier run did not finish";
    return made;
}
