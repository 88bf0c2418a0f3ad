#pragma once

#include <QSet>
#include <QString>

#include <optional>

class ModelContext;

// Adds many names and terms and exact fixes to a context with the checks of Vocabulary's add
// operations, against what is stored and against what the batch added before. The stored keys
// are read once, when first needed, so a batch of any size costs one fetch of each list and is
// written by one save. Hidden characters (HiddenCharacters, line breaks kept) never reach the
// store. Main thread.
class VocabularyBatch
{
public:
    explicit VocabularyBatch(ModelContext &context);

    // Every comma-separated part not yet stored, as Vocabulary::addTerms; the message that
    // names the refused parts.
    std::optional<QString> addTerms(const QString &text);
    // One fix unless a heard form already has one, as Vocabulary::addFix; the message, or none
    // when it was stored or when a side is empty (then nothing is stored).
    std::optional<QString> addFix(const QString &wrong, const QString &replacement);
    // Names and fixes added so far.
    qsizetype added() const { return m_added; }
    // Writes everything added in one transaction; false when the store refused it (the records
    // then stay pending in the context).
    bool save();

    // At most this many more names are taken, stored ones among them (a name counts once the
    // text is split at its commas): the parts after them are counted, not added.
    void limitTerms(qsizetype count) { m_termsRoom = count; }
    qsizetype termsLeftOut() const { return m_termsLeftOut; }
    // Fixes not stored because a side was empty (after hidden characters were taken out).
    qsizetype emptyFixes() const { return m_emptyFixes; }

    // A vocabulary text as it is stored: without hidden characters, line breaks kept.
    static QString visible(const QString &text);

private:
    QSet<QString> &termKeys();
    QSet<QString> &fixKeys();

    ModelContext &m_context;
    std::optional<QSet<QString>> m_termKeys;
    std::optional<QSet<QString>> m_fixKeys;
    std::optional<qsizetype> m_termsRoom;
    qsizetype m_termsLeftOut = 0;
    qsizetype m_emptyFixes = 0;
    qsizetype m_added = 0;
};
