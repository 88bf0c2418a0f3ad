#pragma once

#include "CaptureKit/StreamEnd.h"
#include "Session/Take.h"
#include "Store/DictationStatus.h"
#include "Utils/WriteFailure.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Dictation;
class ModelContext;

// The History records dictations leave: the audio of one that did not end in text, the text of
// one that was typed or retried. A record the store refused waits in the context for the next
// save that succeeds. Main thread.
class HistoryRecords
{
public:
    // Where the audio of a failed or cancelled dictation went: saved in History, kept in a
    // History that lasts until the quit, kept in memory only because the store refused it, or
    // nowhere.
    enum class Kept { saved, temporary, notStored, none };

    // A failed dictation's record (none when there was nothing to keep), and the notice that
    // says where its audio went.
    struct Failed
    {
        Dictation *record = nullptr;
        QString notice;
    };

    // `saved` is told of every record stored or changed.
    HistoryRecords(ModelContext &context, std::function<void(Dictation *)> saved);

    // The new record of the take, or none when there was nothing to keep (`failure` says why
    // when the audio could not be written); `stored` (when given) tells whether the store also
    // wrote it (else it waits in memory for the next save that succeeds).
    Dictation *save(const Take &take, DictationStatus status, bool *stored = nullptr, WriteFailure *failure = nullptr);
    // False when the store refused to write the record, which then waits in memory.
    bool saveTyped(const QUuid &id, const QString &text, const std::optional<QString> &original, double duration);
    // Keeps the audio as a failed record; `end` says why the stream ended, when it ended by itself.
    Failed keepFailed(Take &take, std::optional<StreamEnd> end);
    // Keeps the audio as a cancelled record; what to tell the user when it could not be kept.
    std::optional<QString> keepCancelled(Take &take);
    // The retried record now holds `text` (or is gone, without History); false when the store
    // refused the change.
    bool keepRetried(Dictation *record, const QString &text);

    // The failed dictation's sentence: where its audio went, after why the stream ended when it
    // ended by itself; `storeFailure` says why the store refused it.
    static QString failedText(Kept kept, std::optional<StreamEnd> end, WriteFailure storeFailure);

private:
    // Where the audio of a record just saved went.
    static Kept keptAs(const Dictation *record, bool stored);
    // Why the last save failed, as the log says it.
    QString saveFailure() const;

    ModelContext &m_context;
    std::function<void(Dictation *)> m_saved;
};
