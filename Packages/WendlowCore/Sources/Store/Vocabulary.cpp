/*
 * Applies single edits to the stored names and exact fixes and returns a message when the input is
 * refused. Additions go through a VocabularyBatch, which does the duplicate checks. A change
 * checks the new text against the other records itself, and only then removes the old record,
 * inserts its replacement and saves once.
 */
#include "Vocabulary.h"

#include "Defaults.h"
#include "ExactFix.h"
#include "ModelContext.h"
#include "NameTerm.h"
#include "Utils/Blanks.h"
#include "VocabularyBatch.h"

#include <QSet>

namespace Vocabulary {

namespace {

QString visible(const QString &text)
{
    return VocabularyBatch::visible(text);
}

} // namespace

std::optional<QString> addTerms(const QString &text, ModelContext &context)
{
    VocabularyBatch batch(context);
    const auto refused = batch.addTerms(text);
    batch.save(); // also when nothing was added; a failed save leaves the records pending
    return refused;
}

std::optional<QString> addFix(const QString &wrong, const QString &replacement, ModelContext &context)
{
    VocabularyBatch batch(context);
    const auto refused = batch.addFix(wrong, replacement);
    // A refused fix, or one with an empty side, adds nothing and so causes no save. The empty side
    // gives no message here, unlike in changeFix.
    if (batch.added() > 0)
        batch.save();
    return refused;
}

std::optional<QString> changeFix(ExactFix *fix, const QString &wrong, const QString &replacement,
                                 ModelContext &context)
{
    // Without a record to replace, the change becomes a plain addition.
    if (!fix)
        return addFix(wrong, replacement, context);
    const QStringList forms = Blanks::commaParts(visible(wrong));
    const QString written = visible(replacement);
    if (forms.isEmpty() || written.isEmpty())
        return emptyFixMessage();
    QSet<QString> known;
    for (const ExactFix *other : context.fetch<ExactFix>().value_or(QList<ExactFix *>())) {
        // The fix being changed does not compete with itself: turning “a, b” into “a, c” must not
        // be refused because of “a”.
        if (other == fix)
            continue;
        for (const QString &variant : other->variants())
            known.insert(Blanks::comparisonKey(variant));
    }
    // All forms are checked before the context is touched, so a refusal leaves the old record in
    // place.
    for (const QString &form : forms) {
        if (known.contains(Blanks::comparisonKey(form)))
            return fixTakenMessage(form);
    }
    context.remove(fix);
    context.insert(new ExactFix(forms.join(QStringLiteral(", ")), written));
    context.save();
    return std::nullopt;
}

std::optional<QString> changeTerm(NameTerm *term, const QString &text, ModelContext &context)
{
    if (!term)
        return addTerms(text, context);
    const QStringList parts = Blanks::commaParts(visible(text));
    if (parts.isEmpty())
        return emptyTermMessage();
    QSet<QString> known;
    for (const NameTerm *other : context.fetch<NameTerm>().value_or(QList<NameTerm *>())) {
        if (other != term)
            known.insert(Blanks::comparisonKey(other->term()));
    }
    // Refused parts are gathered rather than stopping at the first, so the message can name them
    // all. With “Ada” and “Bo” stored and “Ada” being changed, the text “Ada, Bo, Cy, cy” refuses
    // “Bo” as stored and “cy” as repeated; nothing is replaced.
    QStringList refused;
    for (const QString &part : parts) {
        const QString key = Blanks::comparisonKey(part);
        if (known.contains(key))
            refused.append(part);
        // Adding each accepted key is what catches a name repeated within the same text.
        known.insert(key);
    }
    if (!refused.isEmpty())
        return termsTakenMessage(refused);
    context.remove(term);
    for (const QString &part : parts)
        context.insert(new NameTerm(part));
    context.save();
    return std::nullopt;
}

void remove(ExactFix *fix, ModelContext &context)
{
    context.remove(fix);
    context.save();
}

void remove(NameTerm *term, ModelContext &context)
{
    context.remove(term);
    context.save();
}

void seedStarterExamples(ModelContext &context)
{
    Defaults &defaults = Defaults::shared();
    if (defaults.boolValue(seededKey).value_or(false))
        return;
    addTerms(QStringLiteral("Wendlow"), context);
    addFix(starterVariants(), QStringLiteral("Wendlow"), context);
    // The flag, not the presence of the records, decides on seeding, so examples the user removed
    // do not come back at the next call.
    defaults.setBool(seededKey, true);
}

QString starterVariants()
{
    // The commas matter: addFix splits this text into separate heard forms.
    return QStringLiteral("Wend low, Wendlo, Wind low, Windlow, Wenlow, When low, Wen low, Wendlowe, Wend Lowe");
}

QString fixTakenMessage(const QString &form)
{
    return QStringLiteral("You already have an exact fix for “") + form + QStringLiteral("”.");
}

QString termsTakenMessage(const QStringList &terms)
{
    return terms.join(QStringLiteral(", ")) + (terms.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
        + QStringLiteral(" already in your names and terms.");
}

QString emptyFixMessage()
{
    return QStringLiteral("Type what Wendlow writes and what you want instead, or remove this fix.");
}

QString emptyTermMessage()
{
    return QStringLiteral("Type a name or term, or remove this one.");
}

} // namespace Vocabulary
