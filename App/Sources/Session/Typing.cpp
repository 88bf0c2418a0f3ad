/*
 * Brings a text to the focused field in three asynchronous steps: focus returns, the field is
 * read, the text is inserted. Dictations and retries share this path in place(); a dictation also
 * passes callbacks that keep m_current up to date and store its record. That record can be asked
 * for at several moments, and the `saved` value in m_current makes sure it is written once.
 */
#include "Session/Typing.h"

#include "InsertKit/FinalPeriod.h"
#include "InsertKit/FocusReturn.h"
#include "InsertKit/Inserter.h"
#include "Session/DictationNotices.h"
#include "Session/HistoryRecords.h"
#include "Session/LastDictation.h"
#include "Session/StopTiming.h"
#include "Store/ModelContext.h"
#include "Surfaces/Announcement.h"
#include "Surfaces/Notice.h"
#include "Surfaces/PlainClipboard.h"
#include "TextKit/Graphemes.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"

#include <QPointer>

#include <utility>

namespace {

const char *outcomeName(InsertOutcome outcome)
{
    switch (outcome) {
    case InsertOutcome::typed:
        return "typed";
    case InsertOutcome::clipboardNoAccessibility:
        return "clipboardNoAccessibility";
    case InsertOutcome::clipboardNoTextField:
        return "clipboardNoTextField";
    }
    // Reached only by a value outside the enumerators; without a default case, the compiler can
    // warn when a new outcome is not handled.
    return "typed";
}

} // namespace

Typing::Typing(ModelContext &context, HistoryRecords &records)
    : m_context(context)
    , m_records(records)
{
}

// The take must already hold its recording, whose duration is read here. One dictation is typed at
// a time: a second call before `ended` would overwrite m_current while the first still needs it.
void Typing::type(const TakePtr &take, const CleanedText &cleaned, std::function<void()> ended)
{
    m_current = Current{cleaned, take->recording->duration(), take, std::nullopt};
    // The record should hold the text as typed, final period included. Once it is saved, for
    // example by a quit before the field was read, the stored text stands.
    const auto fitted = [this](const QString &typed) {
        if (!m_current->saved)
            m_current->cleaned.text = typed;
    };
    // The record is stored as soon as the text has left, not after the clipboard's restore.
    QPointer<Typing> self(this);
    // This callback goes to the inserter without a context object, so it checks for itself that
    // the Typing still exists.
    const auto handedOver = [self] {
        if (self)
            self->record();
    };
    place(cleaned.text, true, fitted, handedOver, [this, ended](InsertOutcome outcome, const QString &typed) {
        // Returns the stored result if the hand-over has already recorded the dictation, and
        // records it now if not.
        const bool saved = record();
        const std::optional<WriteFailure> failure = m_context.lastSaveFailure();
        // Cleared before `ended` runs, so a dictation started from there keeps its own m_current.
        m_current.reset();
        qCInfo(logDictation).noquote() << QString::asprintf("Inserted %ld characters: %s",
                                                            long(Graphemes::count(typed)), outcomeName(outcome));
        reportClipboard(outcome, saved ? std::nullopt : std::optional(failure.value_or(WriteFailure::notWritable)));
        ended();
    });
}

bool Typing::record()
{
    // With no dictation being typed there is nothing to lose, which counts as success.
    if (!m_current)
        return true;
    if (!m_current->saved) {
        const CleanedText &cleaned = m_current->cleaned;
        // Without a rewrite the typed text is what was heard.
        LastDictation::shared().record(cleaned.original.value_or(cleaned.text), cleaned.text);
        // A refusal is kept as false, which also counts as recorded, so later calls return it
        // without asking the store again.
        m_current->saved =
            m_records.saveTyped(m_current->take->id, cleaned.text, cleaned.original, m_current->duration);
        // The text has left Wendlow: its audio is no longer needed.
        m_current->take->endJournal();
    }
    return *m_current->saved;
}

void Typing::typeRetried(const QString &text, std::optional<WriteFailure> unsaved, std::function<void()> done)
{
    place(text, false, {}, {}, [unsaved, done](InsertOutcome outcome, const QString &) {
        reportClipboard(outcome, unsaved);
        done();
    });
}

void Typing::copyRetried(const QString &text, std::optional<WriteFailure> unsaved)
{
    PlainClipboard::put(text);
    Announcement::post(DictationNotices::copiedText());
    Notice::show(DictationNotices::copiedRetried(unsaved).text);
}

void Typing::place(const QString &text, bool timed, std::function<void(const QString &)> fitted,
                   std::function<void()> handedOver, std::function<void(InsertOutcome, const QString &)> placed)
{
    // The lambdas copy their arguments because place() returns before the futures finish. Passing
    // `this` to each watch ties the callbacks to this object.
    FutureWatch::onDone(FocusReturn::shared().returnFocusIfNeeded(), this, [=, this](QFuture<void>) {
        if (timed)
            StopTiming::mark(StopTiming::Step::focusReturn);
        // One reading serves the final period and the insertion.
        FutureWatch::onDone(Inserter::shared().read(), this, [=, this](QFuture<Inserter::Reading> read) {
            if (timed)
                StopTiming::mark(StopTiming::Step::fieldReading);
            const Inserter::Reading reading = read.result();
            const QString typed = FinalPeriod::adjust(text, FinalPeriod::field(reading.accessibility, reading.element));
            // Runs before the insertion starts, so a record made at the hand-over already has the
            // adjusted text.
            if (fitted)
                fitted(typed);
            FutureWatch::onDone(Inserter::shared().insert(typed, reading, handedOver), this,
                                [timed, typed, placed](QFuture<InsertResult> inserted) {
                                    if (timed)
                                        StopTiming::mark(StopTiming::Step::insertion);
                                    placed(inserted.result().outcome, typed);
                                });
        });
    });
}

void Typing::reportClipboard(InsertOutcome outcome, std::optional<WriteFailure> unsavedBecause)
{
    Announcement::post(DictationNotices::announcement(outcome));
    // The announcement is posted for each outcome, the notice only when there is something to
    // show.
    if (const auto notice = DictationNotices::afterTyping(outcome, unsavedBecause))
        Notice::show(notice->text, notice->action);
}
