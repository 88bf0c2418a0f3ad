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

#include <algorithm>
#include <utility>

QuitKeeping::QuitKeeping(ModelContext &context, HistoryRecords &records)
    : m_context(context)
    , m_records(records)
{
}

int QuitKeeping::msUntil(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<qint64>(0, left.count()));
}

void QuitKeeping::keep(Take &take, Deadline deadline)
{
    m_context.setLockWait(msUntil(deadline));
    const std::shared_ptr<RecordingJournal> journal = std::exchange(take.journal, nullptr);
    std::optional<WriteFailure> failure = take.journalFailure;
    if (journal) {
        if (!journal->close(deadline)) {
            failure = journal->failure();
            if (!failure) {
                qCWarning(logDictation) << "Quitting during a dictation: its recording waits for the next launch";
                return;
            }
            // A journal the disk stopped taking holds part of the dictation only.
            journal->discard();
        } else if (journal->keep(m_context, DictationStatus::interrupted, Clock::now())) {
            qCInfo(logDictation) << "Quitting during a dictation: it is kept in History";
            return;
        } else {
            qCWarning(logDictation).noquote()
                << QStringLiteral("Quitting during a dictation: History could not be written (%1), so its "
                                  "recording waits for the next launch")
                       .arg(m_context.lastSaveFailure().value_or(WriteFailure::notWritable).description());
            return;
        }
    }
    // No journal on disk: what the recorder handed over is the last chance.
    if (take.recording) {
        if (take.recording->duration() < RecordingJournal::shortestKept)
            return;
        bool stored = false;
        WriteFailure audioFailure = WriteFailure::notWritable;
        if (Dictation *record = m_records.save(take, DictationStatus::interrupted, &stored, &audioFailure)) {
            if (stored) {
                qCInfo(logDictation) << "Quitting during a dictation: it is kept in History";
                return;
            }
            // Nothing writes it after the quit: its recording would be no record's.
            failure = m_context.lastSaveFailure();
            AudioFiles::remove(record->audioFileName());
            m_context.remove(record);
        } else {
            failure = audioFailure;
        }
    }
    const WriteFailure cause = failure.value_or(WriteFailure::notWritable);
    qCCritical(logDictation).noquote()
        << QStringLiteral("Quitting during a dictation: it could not be kept (%1)").arg(cause.description());
    Defaults::shared().setString(lossKey, cause.rawValue());
}

void QuitKeeping::showLoss()
{
    const std::optional<QString> raw = Defaults::shared().string(lossKey);
    if (!raw)
        return;
    Defaults::shared().remove(lossKey);
    Notice::show(DictationNotices::quitLossText(WriteFailure::fromRaw(*raw).value_or(WriteFailure::notWritable)));
}
