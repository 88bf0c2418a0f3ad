/*
 * Prepares a heard text for typing in up to two passes. The first removes fillers if that is
 * enabled and applies the exact fixes; the optional second sends that result to the cleanup model
 * and applies the fixes again to its answer. Text work runs on a pool with one thread, while rules
 * and terms are fetched from the store on the calling thread before the work is handed over.
 * Whatever goes wrong with the model, the caller still gets the text of the first pass.
 */
#include "Session/DictationPolish.h"

#include "Session/DictationNotices.h"
#include "Store/ExactFix.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "TextKit/CleanupGuard.h"
#include "TextKit/Fillers.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// Where heard texts are polished: thousands of exact fixes on a long text take a while, and the
// main thread also carries the hotkey.
QThreadPool *polishPool()
{
    // Made on first use and kept for the life of the process. Its single thread runs the jobs one
    // after another, so a long text delays those behind it.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.polish"));
        return made;
    }();
    return pool;
}

} // namespace

DictationPolish::DictationPolish(ModelContext &context, std::shared_ptr<CleanupStep> cleanup,
                                 std::function<void()> watch)
    : m_context(context)
    , m_cleanup(std::move(cleanup))
    , m_watch(std::move(watch))
{
}

QFuture<QString> DictationPolish::polish(const QString &heard) const
{
    // The rules and the setting are read here, on the main thread; the work runs on a worker.
    const bool fillers = Fillers::enabled();
    // The captures are evaluated here, before the job is queued, and the worker gets copies: it
    // touches neither the store nor this object, and a rule edited later does not change a job
    // already waiting.
    return QtConcurrent::run(polishPool(), [rules = fixRules(), fillers, heard, watch = m_watch] {
        if (watch)
            watch();
        // Fillers go first, so the fixes see the words without them; trimming comes last and
        // removes spaces that either step left at the ends.
        return ExactFixes::apply(rules, fillers ? Fillers::remove(heard) : heard).trimmed();
    });
}

QFuture<QString> DictationPolish::applyFixes(const QString &text) const
{
    // Fillers are not removed here, so the model's answer gets the fixes alone.
    return QtConcurrent::run(polishPool(), [rules = fixRules(), text, watch = m_watch] {
        if (watch)
            watch();
        return ExactFixes::apply(rules, text).trimmed();
    });
}

void DictationPolish::rewrite(const QString &heard, const QString &fixed, QObject *context,
                              std::function<void(const Rewrite &)> done) const
{
    // The callback uses `this` for the second round of fixes, so this object must still exist when
    // the answer comes.
    FutureWatch::onDone(m_cleanup->clean(fixed, terms()), context,
                        [this, heard, fixed, context, done](QFuture<QString> answered) {
                            // Starts out as the fallback, the polished text with no original, so a
                            // failure only has to add its message.
                            Rewrite result{CleanedText{fixed, std::nullopt}, std::nullopt, std::nullopt};
                            std::optional<QString> answer;
                            try {
                                answer = FutureWatch::valueOf(answered);
                            } catch (const CleanupGuard::Rejection &rejection) {
                                // The guard's own explanation is preferred; an empty one gives way
                                // to the general failure text so that the notice is not blank.
                                const QString description = rejection.errorDescription();
                                result.message =
                                    description.isEmpty() ? DictationNotices::cleanupFailedText() : description;
                                result.support = DictationNotices::cleanupRejectedSupportText();
                            } catch (...) {
                                qCCritical(logDictation) << "Cleanup failed";
                                result.message = DictationNotices::cleanupFailedText();
                            }
                            // Tests for a missing answer, not an empty one: an empty string from
                            // the model still goes on to the fixes.
                            if (!answer) {
                                done(result);
                                return;
                            }
                            // The model may bring back a spelling that the fixes had replaced. The
                            // rules are fetched anew here, so changes made while it was answering
                            // count.
                            FutureWatch::onDone(applyFixes(*answer), context,
                                                [result, heard, fixed, done](QFuture<QString> refixed) mutable {
                                                    result.cleaned.text = refixed.result();
                                                    // Compared with the polished text, not the heard
                                                    // one: if "um hello" was polished to "hello" and the
                                                    // final text is "hello" too, no original is kept; if
                                                    // it is "Hello.", the original is "um hello".
                                                    if (result.cleaned.text != fixed)
                                                        result.cleaned.original = heard;
                                                    done(result);
                                                });
                        });
}

QList<ExactFixes::Rule> DictationPolish::fixRules() const
{
    QList<ExactFixes::Rule> rules;
    // A failed fetch leaves the list empty, so the dictation goes on without fixes and is not
    // stopped.
    if (const auto fixes = m_context.fetch<ExactFix>()) {
        for (const ExactFix *fix : *fixes)
            rules.append(ExactFixes::Rule{fix->variants(), fix->replacement()});
    }
    return rules;
}

QStringList DictationPolish::terms() const
{
    QStringList terms;
    // Here too a failed fetch gives an empty list, and the model is asked without any terms.
    if (const auto names = m_context.fetch<NameTerm>()) {
        for (const NameTerm *name : *names)
            terms.append(name->term());
    }
    return terms;
}
