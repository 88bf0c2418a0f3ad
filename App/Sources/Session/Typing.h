#pragma once

#include "InsertKit/InsertOutcome.h"
#include "Session/CleanedText.h"
#include "Session/Take.h"
#include "Utils/WriteFailure.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class HistoryRecords;
class ModelContext;

// Types a text where focus returns, with the final period its field wants, and tells where the
// text went: typed, or on the clipboard. The dictation being typed is recorded once its text
// has left Wendlow (or at quit). Main thread.
class Typing final : public QObject
{
    Q_OBJECT

public:
    Typing(ModelContext &context, HistoryRecords &records);

    // Types the dictation's text; `ended` runs once it was placed, recorded and reported.
    void type(const TakePtr &take, const CleanedText &cleaned, std::function<void()> ended);
    // Records the dictation being typed, once; false when the store refused it.
    bool record();
    // Types or copies a retried record's text, telling why when History could not keep it.
    void typeRetried(const QString &text, std::optional<WriteFailure> unsaved, std::function<void()> done);
    static void copyRetried(const QString &text, std::optional<WriteFailure> unsaved);

private:
    // The dictation being typed.
    struct Current
    {
        CleanedText cleaned;
        double duration = 0;
        TakePtr take;
        // Whether the store wrote its record, once it was recorded.
        std::optional<bool> saved;
    };

    // Places `text` once focus is back; `fitted` gets it as it will be typed, `handedOver` runs
    // once it has left Wendlow. A dictation's steps are timed (StopTiming), a retry's are not.
    void place(const QString &text, bool timed, std::function<void(const QString &)> fitted,
               std::function<void()> handedOver, std::function<void(InsertOutcome, const QString &)> placed);
    // Where the text went, and, when History could not keep it, why.
    static void reportClipboard(InsertOutcome outcome, std::optional<WriteFailure> unsavedBecause);

    ModelContext &m_context;
    HistoryRecords &m_records;
    std::optional<Current> m_current;
};
