#pragma once

#include "DictationStatus.h"
#include "Utils/WriteFailure.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

class ModelContext;

// The audio of a dictation in progress, on disk as it arrives, so that a process that ends
// before the dictation does (a log-out, a display that went away, a kill) leaves what was
// recorded until then. One file per dictation in the recordings folder (AudioFiles::folder()),
// "<UUID>.wav.journal": a 16-bit mono WAV whose sizes are set when it is closed, or by whoever
// finds it unclosed. The UUID is the id of the record the dictation leaves, so a journal whose
// record is stored is known to be done.
//
// Samples are taken on any thread and written by the journal's own thread: the audio thread
// never waits for the disk.
class RecordingJournal
{
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // A new journal; none when its file cannot be made (`failure` then says why).
    static std::shared_ptr<RecordingJournal> begin(WriteFailure *failure = nullptr);
    // Closes the file as close() does (unless a close already ran out of time).
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal &) = delete;
    RecordingJournal &operator=(const RecordingJournal &) = delete;

    QUuid id() const { return m_id; }

    // Any thread. Samples at full scale ±1, converted as recordings are (WavFile::pcm16); none
    // is taken once the journal is closed.
    void append(const float *samples, std::size_t count);
    // Writes what waits, sets the sizes and closes the file, waiting until the deadline at most:
    // a disk that hangs leaves the rest to the writer and the sizes to the next launch. True when
    // every sample taken is on disk.
    bool close(Deadline deadline = Deadline::max());
    // Why a write failed; none while every sample taken has been written.
    std::optional<WriteFailure> failure() const;
    // The seconds of audio written to the file so far (up to a failure, what reached the disk).
    double secondsOnDisk() const;
    // Closes and removes the file: the dictation's record is stored, or it leaves none.
    void discard();

    // Turns the closed journal into the dictation's record: its file becomes the recording
    // "<UUID>.wav" of a new record of that id and status, dated `date`, and the store saves it.
    // True when it was stored (or was too short to keep, and is gone); false when the store
    // refused, and the journal stays for the next launch.
    bool keep(ModelContext &context, DictationStatus status, const QDateTime &date);

    // At launch, with the store of the data folder: each journal that an earlier run left
    // becomes an interrupted record (dated when it was last written), unless its record was
    // stored, and then it goes. The number of records made.
    static int recover(ModelContext &context);

    // "<UUID>.wav.journal".
    static bool isJournalName(const QString &name);
    // Whether the journal of that id is still in the recordings folder, waiting for a launch
    // whose store takes it.
    static bool isWaiting(const QUuid &id);

    // The least audio a record is made of; a shorter journal is removed.
    static constexpr double shortestKept = 0.5;

private:
    struct Writer;

    RecordingJournal(const QUuid &id, const QString &folder, int fd);

    QUuid m_id;
    QString m_folder;
    std::shared_ptr<Writer> m_writer;
    // A close ran out of time: the writer is left to finish on its own.
    bool m_abandoned = false;
};
