/*
 * Runs a retry as a chain of asynchronous steps: load the audio, transcribe it, polish the text,
 * update the record, then type or copy the result. The set of ids in m_retrying spans the whole
 * chain, and each way out of it after the id is inserted passes through ended, which takes the id
 * out again. A quit is checked at the start and again before anything is stored.
 */
#include "Session/RecordRetry.h"

#include "Session/DictationNotices.h"
#include "Session/DictationPolish.h"
#include "Session/FailureLog.h"
#include "Session/HistoryRecords.h"
#include "Session/Typing.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Surfaces/Notice.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"

#include <QPointer>

#include <utility>

RecordRetry::RecordRetry(Transcriber &transcriber, const DictationPolish &polish, ModelContext &context,
                         HistoryRecords &records, Typing &typing)
    : m_transcriber(transcriber)
    , m_polish(polish)
    , m_context(context)
    , m_records(records)
    , m_typing(typing)
{
}

void RecordRetry::retry(Dictation *record, bool typeIt)
{
    // A second request for a record already being retried is dropped.
    if (!record || m_retrying.contains(record->id()))
        return;
    if (m_quitting) {
        qCInfo(logDictation) << "Not retrying a record: Wendlow is quitting";
        return;
    }
    const auto fileName = record->audioFileName();
    const auto samples = fileName ? AudioFiles::load(*fileName) : std::nullopt;
    if (!samples) {
        Notice::show(DictationNotices::recordingGoneText());
        return;
    }
    // The id is copied because the record may be deleted while the futures run, and ended still
    // needs it.
    const QUuid id = record->id();
    m_retrying.insert(id);
    Q_EMIT changed();
    // Turns null if the record is deleted meanwhile, which the last step checks before using it.
    QPointer<Dictation> kept(record);
    FutureWatch::onDone(m_transcriber.transcribe(std::move(*samples), SpeechModel::chosen()), this,
                        [this, kept, typeIt, id](QFuture<QString> done) {
                            QString text;
                            try {
                                text = FutureWatch::valueOf(done);
                            } catch (...) {
                                FailureLog::log(QStringLiteral("Transcription failed"), std::current_exception());
                                Notice::show(DictationNotices::retryFailedText());
                                ended(id);
                                return;
                            }
                            FutureWatch::onDone(m_polish.polish(text), this,
                                                [this, kept, typeIt, id](QFuture<QString> polished) {
                                                    const QString fixed = polished.result();
                                                    // Empty text leaves the record and its audio as they
                                                    // were. A deleted record ends the retry without a
                                                    // notice.
                                                    if (fixed.isEmpty()) {
                                                        Notice::show(DictationNotices::retryNothingHeardText());
                                                    } else if (kept) {
                                                        retried(kept, typeIt, fixed);
                                                        return;
                                                    }
                                                    ended(id);
                                                });
                        });
}

void RecordRetry::retried(Dictation *record, bool typeIt, const QString &text)
{
    const QUuid id = record->id();
    // The quit may have begun while the transcription or the polish was running, so the check in
    // retry is not enough.
    if (m_quitting) {
        qCInfo(logDictation) << "A retry ended after the quit began: its record is left as it was";
        ended(id);
        return;
    }
    const bool saved = m_records.keepRetried(record, text);
    // The reason is taken right after the save it belongs to and handed on with the text, so the
    // user can be told of both together.
    const std::optional<WriteFailure> unsaved =
        saved ? std::nullopt : std::optional(m_context.lastSaveFailure().value_or(WriteFailure::notWritable));
    if (!typeIt) {
        Typing::copyRetried(text, unsaved);
        ended(id);
        return;
    }
    // The id stays in m_retrying until typing reports its end, so the record cannot be retried
    // again while its text is being typed.
    m_typing.typeRetried(text, unsaved, [this, id] { ended(id); });
}

void RecordRetry::ended(const QUuid &id)
{
    m_retrying.remove(id);
    Q_EMIT changed();
}
