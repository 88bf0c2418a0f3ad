/*
 * Adds names and fixes while keeping the comparison keys of everything stored in two sets, one for
 * names and one for heard forms. Each set is filled from the context on first use and then
 * extended with every addition, so later input is checked against earlier input without another
 * fetch. Records are inserted into the context straight away, but writing them takes a call to
 * save().
 */
#include "VocabularyBatch.h"

#include "ExactFix.h"
#include "ModelContext.h"
#include "NameTerm.h"
#include "Utils/Blanks.h"
#include "Utils/HiddenCharacters.h"
#include "Vocabulary.h"

VocabularyBatch::VocabularyBatch(ModelContext &context)
    : m_context(context)
{
}

QSet<QString> &VocabularyBatch::termKeys()
{
    // An engaged but empty set means the list was read and held nothing, so it is not fetched
    // again.
    if (!m_termKeys) {
        // A failed fetch counts as an empty vocabulary.
        const QList<NameTerm *> stored = m_context.fetch<NameTerm>().value_or(QList<NameTerm *>());
        m_termKeys.emplace();
        m_termKeys->reserve(stored.size());
        for (const NameTerm *term : stored)
            m_termKeys->insert(Blanks::comparisonKey(term->term()));
    }
    return *m_termKeys;
}

QSet<QString> &VocabularyBatch::fixKeys()
{
    if (!m_fixKeys) {
        m_fixKeys.emplace();
        for (const ExactFix *fix : m_context.fetch<ExactFix>().value_or(QList<ExactFix *>())) {
            for (const QString &variant : fix->variants())
                m_fixKeys->insert(Blanks::comparisonKey(variant));
        }
    }
    return *m_fixKeys;
}

std::optional<QString> VocabularyBatch::addTerms(const QString &text)
{
    QStringList refused;
    for (const QString &part : Blanks::commaParts(visible(text))) {
        // Room is used up before the duplicate check. With room for 2 and “A” stored, the text “A,
        // B, C” refuses “A”, adds “B” and counts “C” as left out. Without a limit the optional is
        // empty and nothing is counted.
        if (m_termsRoom) {
            if (*m_termsRoom == 0) {
                ++m_termsLeftOut;
                continue;
            }
            --*m_termsRoom;
        }
        const QString key = Blanks::comparisonKey(part);
        QSet<QString> &known = termKeys();
        if (known.contains(key)) {
            refused.append(part);
            continue;
        }
        m_context.insert(new NameTerm(part));
        known.insert(key);
        ++m_added;
    }
    if (refused.isEmpty())
        return std::nullopt;
    return Vocabulary::termsTakenMessage(refused);
}

std::optional<QString> VocabularyBatch::addFix(const QString &wrong, const QString &replacement)
{
    const QString written = visible(replacement);
    // Only commas and blanks on the heard side would make a fix that matches nothing.
    const QStringList forms = Blanks::commaParts(visible(wrong));
    if (forms.isEmpty() || written.isEmpty()) {
        // An empty side is counted instead of returned as a message, so a caller that needs to
        // know must look at emptyFixes().
        ++m_emptyFixes;
        return std::nullopt;
    }
    QSet<QString> &known = fixKeys();
    QStringList keys;
    keys.reserve(forms.size());
    for (const QString &form : forms) {
        // Keys are only collected here and join the known set after the insert. A refusal halfway
        // thus leaves no key behind for a fix that was not stored, and a form repeated inside one
        // fix does not block that fix.
        keys.append(Blanks::comparisonKey(form));
        if (known.contains(keys.last()))
            return Vocabulary::fixTakenMessage(form);
    }
    m_context.insert(new ExactFix(forms.join(QStringLiteral(", ")), written));
    for (const QString &key : std::as_const(keys))
        known.insert(key);
    ++m_added;
    return std::nullopt;
}

QString VocabularyBatch::visible(const QString &text)
{
    return HiddenCharacters::removed(text, HiddenCharacters::Breaks::kept);
}

bool VocabularyBatch::save()
{
    return m_context.save();
}
