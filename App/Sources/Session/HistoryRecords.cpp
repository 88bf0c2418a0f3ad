/*
 * Turns the end of a dictation into a Dictation record that is put into the shared model context
 * and saved at once. Takes with audio go through save, which writes the sound file before the
 * record; text goes through saveTyped or keepRetried. A refused save leaves its change in the
 * context, and the reason is read back from the context's last save failure. The keep methods
 * combine that result with the state of History into the sentence the user sees, or into nothing
 * when there is nothing to tell.
 */
#include "Session/HistoryRecords.h"

#include "Services/HistoryStore.h"
#include "Session/DictationNotices.h"
#include "Session/LastDictation.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Utils/Log.h"

#include <utility>

HistoryRecords::HistoryRecords(ModelContext &context, std::function<void(Dictation *)> saved)
    : m_context(context)
    , m_saved(std::move(saved))
{
}

// A null result has two causes: a missing or too short recording, which leaves `failure`
// untouched, or a sound file that could not be written. Neither path sets `stored`, so callers
// must start it at false. A recording of exactly the shortest length is kept.
Dictation *HistoryRecords::save(const Take &take, DictationStatus status, bool *stored, WriteFailure *failure)
{
    if (!take.recording || take.recording->duration() < RecordingJournal::shortestKept)
        return nullptr;
    const Recording &recording = *take.recording;
    const auto fileName = AudioFiles::save(recording.samples, Recording::sampleRate, failure);
    if (!fileName)
        return nullptr;
    auto *record = new Dictation({.id = take.id, .status = status, .audioFileName = fileName,
                                  .duration = recording.duration()});
    // The record stays in the context even when the save below fails, so a caller can get a record
    // together with `stored` false.
    m_context.insert(record);
    const bool written = m_context.save();
    if (!written)
        qCCritical(logDictation).noquote()
            << QStringLiteral("History could not keep the recording (%1): it waits for the next save").arg(saveFailure());
    if (stored)
        *stored = written;
    m_saved(record);
    return record;
}

bool HistoryRecords::saveTyped(const QUuid &id, const QString &text, const std::optional<QString> &original,
                               double duration)
{
    // With History off no record is made, so none can be waiting: the unsaved mark is cleared, and
    // true means that nothing was refused.
    if (KeepHistory::current() == KeepHistory::off) {
        LastDictation::shared().setUnsaved(false);
        return true;
    }
    auto *record = new Dictation({.id = id, .text = text, .originalText = original, .status = DictationStatus::typed,
                                  .duration = duration});
    m_context.insert(record);
    const bool saved = m_context.save();
    if (!saved)
        qCCritical(logDictation).noquote()
            << QStringLiteral("History could not keep the dictation (%1): it waits for the next save").arg(saveFailure());
    LastDictation::shared().setUnsaved(!saved);
    m_saved(record);
    return saved;
}

QString HistoryRecords::saveFailure() const
{
    return m_context.lastSaveFailure().value_or(WriteFailure::notWritable).description();
}

HistoryRecords::Failed HistoryRecords::keepFailed(Take &take, std::optional<StreamEnd> end)
{
    bool stored = false;
    WriteFailure failure = WriteFailure::notWritable;
    Dictation *record = save(take, DictationStatus::failed, &stored, &failure);
    // The journal is ended only after save has tried to write the audio, so the take still has it
    // during that attempt.
    take.endJournal();
    const Kept kept = keptAs(record, stored);
    const WriteFailure storeFailure = m_context.lastSaveFailure().value_or(WriteFailure::notWritable);
    return Failed{record, failedText(kept, end, storeFailure)};
}

// `storeFailure` is used only for Kept::notStored. For example, notStored without an `end` gives
// the transcription failure text with the store's reason, while notStored with an `end` names both
// causes.
QString HistoryRecords::failedText(Kept kept, std::optional<StreamEnd> end, WriteFailure storeFailure)
{
    if (end) {
        switch (kept) {
        case Kept::saved:
            return DictationNotices::streamEndedText(*end);
        case Kept::temporary:
            return DictationNotices::streamEndedTemporaryText(*end);
        case Kept::notStored:
            return DictationNotices::streamEndedNotStoredText(*end, storeFailure);
        case Kept::none:
            return DictationNotices::streamEndedUnsavedText(*end);
        }
    } else {
        switch (kept) {
        case Kept::saved:
            return DictationNotices::transcriptionFailedText();
        case Kept::temporary:
            return DictationNotices::transcriptionFailedTemporaryText();
        case Kept::notStored:
            return DictationNotices::transcriptionFailedNotStoredText(storeFailure);
        case Kept::none:
            return DictationNotices::transcriptionFailedUnsavedText();
        }
    }
    return QString();
}

// An empty result means there is nothing to tell. Otherwise the cause depends on the step that
// failed: without a record it is the sound file's failure, with a record that was not stored it is
// the store's.
std::optional<QString> HistoryRecords::keepCancelled(Take &take)
{
    bool stored = false;
    WriteFailure failure = WriteFailure::notWritable;
    const Dictation *record = save(take, DictationStatus::cancelled, &stored, &failure);
    take.endJournal();
    const double duration = take.recording ? take.recording->duration() : 0;
    // Too short to keep is not a failure.
    if (duration < RecordingJournal::shortestKept || (record && stored))
        return std::nullopt;
    if (!record)
        return DictationNotices::cancelledNotKeptText(failure);
    return DictationNotices::cancelledNotStoredText(m_context.lastSaveFailure().value_or(WriteFailure::notWritable));
}

// The record is checked first because `stored` is false for a missing record too, and that would
// read as notStored.
HistoryRecords::Kept HistoryRecords::keptAs(const Dictation *record, bool stored)
{
    if (!record)
        return Kept::none;
    if (!stored)
        return Kept::notStored;
    return HistoryStore::isTemporary() ? Kept::temporary : Kept::saved;
}

bool HistoryRecords::keepRetried(Dictation *record, const QString &text)
{
    // Read before the name is cleared below, since the file can be removed only after the save.
    const auto oldAudio = record->audioFileName();
    if (KeepHistory::current() == KeepHistory::off) {
        m_context.remove(record);
    } else {
        record->setText(text);
        record->setStatus(DictationStatus::typed);
        record->setAudioFileName(std::nullopt);
    }
    // The audio goes only once the store no longer needs it, so a failed save loses nothing.
    const bool saved = m_context.save();
    if (saved)
        AudioFiles::remove(oldAudio);
    m_saved(record);
    LastDictation::shared().record(text, std::nullopt);
    LastDictation::shared().setUnsaved(!saved);
    return saved;
}
