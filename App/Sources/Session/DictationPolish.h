#pragma once

#include "Session/CleanedText.h"
#include "Session/CleanupStep.h"
#include "TextKit/ExactFixes.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ModelContext;

// What becomes of a heard text before it is typed: the polish (fillers and exact fixes), run off
// the main thread, and the cleanup model's rewrite, whose answer is polished again.
class DictationPolish
{
public:
    // The text to type after the rewrite, and what to tell the user when it did not happen.
    struct Rewrite
    {
        CleanedText cleaned;
        std::optional<QString> message;
        std::optional<QString> support;
    };

    // `watch` is called where each polish runs, on its thread (tests); none: nothing.
    DictationPolish(ModelContext &context, std::shared_ptr<CleanupStep> cleanup, std::function<void()> watch);

    QFuture<QString> polish(const QString &heard) const;
    bool canRewrite() const { return m_cleanup->isReady(); }
    // The rewrite of `fixed`, the polish of `heard`; `done` runs on the context's thread, with
    // the polished text itself when the cleanup failed or refused it.
    void rewrite(const QString &heard, const QString &fixed, QObject *context,
                 std::function<void(const Rewrite &)> done) const;

private:
    QFuture<QString> applyFixes(const QString &text) const;
    QList<ExactFixes::Rule> fixRules() const;
    QStringList terms() const;

    ModelContext &m_context;
    std::shared_ptr<CleanupStep> m_cleanup;
    std::function<void()> m_watch;
};
