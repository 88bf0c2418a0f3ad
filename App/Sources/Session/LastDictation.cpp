/*
 * Holds one process-wide copy of the latest dictation's text and its unsaved mark. Each setter
 * compares before it writes, so changed() is emitted only for a real difference, and blank text
 * leaves the previous dictation in place.
 */
#include "Session/LastDictation.h"

#include "Surfaces/PlainClipboard.h"

LastDictation &LastDictation::shared()
{
    static LastDictation *instance = new LastDictation;
    return *instance;
}

void LastDictation::record(const QString &original, const std::optional<QString> &cleaned)
{
    const QString heard = original.trimmed();
    if (heard.isEmpty())
        return;
    std::optional<QString> rewritten;
    if (cleaned) {
        const QString trimmed = cleaned->trimmed();
        // A cleaned text equal to the heard one counts as no cleaning: " hi " cleaned to "hi"
        // leaves m_cleaned empty.
        if (!trimmed.isEmpty() && trimmed != heard)
            rewritten = trimmed;
    }
    if (m_original == heard && m_cleaned == rewritten)
        return;
    m_original = heard;
    m_cleaned = rewritten;
    Q_EMIT changed();
}

void LastDictation::clear()
{
    if (!m_original && !m_cleaned && !m_unsaved)
        return;
    m_original.reset();
    m_cleaned.reset();
    m_unsaved = false;
    Q_EMIT changed();
}

void LastDictation::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    Q_EMIT changed();
}

void LastDictation::copyOriginal() const
{
    if (!m_original)
        return;
    PlainClipboard::put(*m_original);
}
