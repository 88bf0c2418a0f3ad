#include "Vocabulary.h"

#include "Blanks.h"
#include "Defaults.h"
#include "ExactFix.h"
#include "ModelContext.h"
#include "NameTerm.h"

#include <QSet>

namespace Vocabulary {

std::optional<QString> addTerms(const QString &text, ModelContext &context)
{
    QSet<QString> known;
    for (const NameTerm *term : context.fetch<NameTerm>().value_or(QList<NameTerm *>()))
        known.insert(Blanks::comparisonKey(term->term()));

    QStringList refused;
    for (const QString &part : Blanks::commaParts(text)) {
        const QString key = Blanks::comparisonKey(part);
        if (known.contains(key)) {
            refused.append(part);
            continue;
        }
        context.insert(new NameTerm(part));
        known.insert(key);
    }
    context.save();

    if (refused.isEmpty())
        return std::nullopt;
    return refused.join(QStringLiteral(", "))
        + (refused.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
        + QStringLiteral(" already in your names and terms.");
}

std::optional<QString> addFix(const QString &wrong, const QString &replacement, ModelContext &context)
{
    const QString heard = Blanks::trimmed(wrong);
    if (heard.isEmpty() || replacement.isEmpty())
        return std::nullopt;

    QSet<QString> known;
    for (const ExactFix *fix : context.fetch<ExactFix>().value_or(QList<ExactFix *>())) {
        for (const QString &variant : fix->variants())
            known.insert(Blanks::comparisonKey(variant));
    }
    const QStringList forms = Blanks::commaParts(heard);
    if (forms.isEmpty())
        return std::nullopt; // only commas and blanks: a fix that would match nothing
    for (const QString &form : forms) {
        if (known.contains(Blanks::comparisonKey(form)))
            return QStringLiteral("You already have an exact fix for “") + form + QStringLiteral("”.");
    }
    context.insert(new ExactFix(forms.join(QStringLiteral(", ")), replacement));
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
    defaults.setBool(seededKey, true);
}

QString starterVariants()
{
    return QStringLiteral("Wend low, Wendlo, Wind low, Windlow, Wenlow, When low, Wen low, Wendlowe, Wend Lowe");
}

} // namespace Vocabulary
