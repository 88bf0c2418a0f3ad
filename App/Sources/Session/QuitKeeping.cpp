/*
 * Decides during a quit where an interrupted dictation ends up, and tells the user at the next
 * launch what was lost. keep tries the closed journal first, then the recording held in memory,
 * then the part of the journal that reached the disk. A dictation that was cut or lost leaves a
 * defaults key behind; showLoss reads these keys, and each is removed once its notice has been
 * seen.
 */
#include "Session/QuitKeeping.h"

#include "Session/DictationNotices.h"
#include "Session/HistoryRecords.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Store/RecordingJournal.h"
#include "Surfaces/Notice.h"
#include "Utils/Clock.h"
#include "Utils/Log.h"

#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <utility>

QuitKeeping::QuitKeeping(ModelContext &context, HistoryRecords &records)
    : m_context(context)
    , m_records(records)
{
}

// Never negative: a deadline 50 ms in the past gives 0, one 1.5 s ahead gives about 1500.
int QuitKeeping::msUntil(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

void QuitKeeping::keep(Take &take, Deadline deadline)
{
    // Set before any save below, so that waiting for the store's lock cannot outlast the quit's
    // deadline.
    m_context.setLockWait(msUntil(deadline));
    // The take is left without a journal; the local pointer carries it through the rest of the
    // method.
    const std::shared_ptr<RecordingJournal> journal = std::exchange(take.journal, nullptr);
    std::optional<WriteFailure> failure = take.journalFailure;
    if (journal) {
        // A journal that closed in time settles the matter either way: it becomes a record now, or
        // it waits for the next launch. Neither case is a loss, so no defaults key is written.
        if (journal->close(deadline)) {
            if (journal->keep(m_context, DictationStatus::interrupted, Clock::now())) {
                qCInfo(logDictation) << "Quitting during a dictation: it is kept in History";
                return;
            }
            qCWarning(logDictation).noquote()
                << QStringLiteral("Quitting during a dictation: History could not be written (%1), so its "
                                  "recording waits for the next launch")
                       .arg(m_context.lastSaveFailure().value_or(WriteFailure::notWritable).description());
            return;
        }
        // The journal did not close. Without a failure of its own it is left for the next launch;
        // with one, the fallbacks below are tried and this failure is the cause they report.
        failure = journal->failure();
        if (!failure) {
            qCWarning(logDictation) << "Quitting during a dictation: its recording waits for the next launch";
            return;
        }
    }
    // A journal the disk stopped taking holds part of the dictation only: what the recorder
    // handed over is whole, when it can be stored.
    if (take.recording) {
        // Too short to keep is not a loss: the journal goes and no notice becomes due.
        if (take.recording->duration() < RecordingJournal::shortestKept) {
            if (journal)
                journal->discard();
            return;
        }
        // The journal is discarded only after the whole recording is stored, because on failure
        // its part is the last thing left to keep.
        if (storeRecording(take, failure)) {
            if (journal)
                journal->discard();
            return;
        }
    }
    if (journal && journal->secondsOnDisk() >= RecordingJournal::shortestKept)
        return keepPart(*journal, failure.value_or(WriteFailure::notWritable));
    if (journal)
        journal->discard();
    const WriteFailure cause = failure.value_or(WriteFailure::notWritable);
    qCCritical(logDictation).noquote()
        << QStringLiteral("Quitting during a dictation: it could not be kept (%1)").arg(cause.description());
    Defaults::shared().setString(lossKey, cause.rawValue());
}

// On false, `failure` is replaced by the reason of this newer attempt: the store's when the record
// was refused, the sound file's when no record was made.
bool QuitKeeping::storeRecording(Take &take, std::optional<WriteFailure> &failure)
{
    bool stored = false;
    WriteFailure audioFailure = WriteFailure::notWritable;
    if (Dictation *record = m_records.save(take, DictationStatus::interrupted, &stored, &audioFailure)) {
        if (stored) {
            qCInfo(logDictation) << "Quitting during a dictation: it is kept in History";
            return true;
        }
        // Nothing writes it after the quit: its recording would be no record's.
        failure = m_context.lastSaveFailure();
        // The file goes along with the record, and its name has to be read while the record is
        // still there.
        AudioFiles::remove(record->audioFileName());
        m_context.remove(record);
    } else {
        failure = audioFailure;
    }
    return false;
}

// The cut key is written whether or not the store took the record, since the dictation is
// incomplete in both cases. showCut later finds out from the id which case it was.
void QuitKeeping::keepPart(RecordingJournal &journal, WriteFailure cause)
{
    const double seconds = journal.secondsOnDisk();
    const bool stored = journal.keep(m_context, DictationStatus::interrupted, Clock::now());
    qCWarning(logDictation).noquote()
        << QStringLiteral("Quitting during a dictation: the disk stopped taking its recording (%1), so the %2 s "
                          "that reached it %3")
               .arg(cause.description(), QString::number(seconds, 'f', 1),
                    stored ? QStringLiteral("are kept in History") : QStringLiteral("wait for the next launch"));
    Defaults::shared().setString(cutKey, journal.id().toString(QUuid::WithoutBraces) + QLatin1Char(' ') + cause.rawValue());
}

namespace {

// The record of that id, if the store holds one.
const Dictation *recordOf(ModelContext &context, const QUuid &id)
{
    // A failed fetch is treated as an empty store.
    for (const Dictation *record : context.fetch<Dictation>().value_or(QList<Dictation *>{})) {
        if (record->id() == id)
            return record;
    }
    return nullptr;
}

// Shows the notice, and takes the key away once it has been seen.
void showUntilSeen(const QString &text, const QString &key)
{
    Notice::show(text);
    // Removal waits for this callback, so a notice that was not seen before the application ends
    // is shown again at the next launch.
    Notice::whenSeen([key] { Defaults::shared().remove(key); });
}

// A dictation cut short: what of it is kept, once its journal is a record; nothing while the
// journal still waits for a store that takes it.
void showCut(ModelContext &context, const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(' '));
    const QUuid id = QUuid::fromString(parts.value(0));
    const WriteFailure cause = WriteFailure::fromRaw(parts.value(1)).value_or(WriteFailure::notWritable);
    // Three outcomes: a record with this id tells how many seconds were kept; a journal still
    // waiting says nothing and leaves the key for a later launch; with neither, the dictation is
    // reported as lost.
    if (const Dictation *record = id.isNull() ? nullptr : recordOf(context, id))
        return showUntilSeen(DictationNotices::quitCutText(record->duration(), cause), QuitKeeping::cutKey);
    if (!id.isNull() && RecordingJournal::isWaiting(id))
        return;
    showUntilSeen(DictationNotices::quitLossText(cause), QuitKeeping::cutKey);
}

} // namespace

void QuitKeeping::showLoss(ModelContext &context)
{
    if (const std::optional<QString> cut = Defaults::shared().string(cutKey))
        showCut(context, *cut);
    if (const std::optional<QString> raw = Defaults::shared().string(lossKey))
        showUntilSeen(DictationNotices::quitLossText(WriteFailure::fromRaw(*raw).value_or(WriteFailure::notWritable)),
                      lossKey);
}
