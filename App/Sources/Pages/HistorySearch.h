#pragma once

#include "TextKit/FoldedText.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Dictation;
class ModelContext;

// The word search of the History page. A dictation is found when every term occurs somewhere
// in its search text (the text trimmed, a space, the words as heard before cleanup), ignoring
// case and accents, inside words too.
//
// It keeps the folded form of each dictation's search text, so that a keystroke costs one
// plain substring search per dictation and term. The forms are made on worker threads as soon
// as the page has its dictations, and on the spot for a dictation whose text changed since.
// One search serves every History page of a store: it lives with the store's context, so the
// forms outlast a page switch.
class HistorySearch
{
public:
    // The search of the context's records, made on first use.
    static HistorySearch &of(ModelContext &context);

    HistorySearch();
    ~HistorySearch();
    HistorySearch(const HistorySearch &) = delete;
    HistorySearch &operator=(const HistorySearch &) = delete;

    // The search split at every white-space character, empty pieces dropped.
    static QStringList terms(const QString &search);
    static QString searchText(const Dictation &record);
    static QString searchText(const QString &text, const std::optional<QString> &original);

    // Starts folding the search texts of the records in the background.
    void prepare(const QList<Dictation *> &records);
    // Every term (as given by terms()) is found in the record's search text.
    bool matches(const Dictation &record, const QStringList &terms);
    // Drops what is kept for a record that left the store.
    void forget(const Dictation *record);

private:
    struct Folded
    {
        // The record's texts as they were folded: copies that share the record's own data
        // until the record's text is replaced.
        QString text;
        std::optional<QString> original;
        QString folded;
        // Kept only where a plain search of `folded` could end inside a character.
        std::shared_ptr<const FoldedText> clusters;
    };
    using Table = QHash<const Dictation *, Folded>;

    static Folded fold(const QString &text, const std::optional<QString> &original);
    static bool isCurrent(const Folded &folded, const Dictation &record);
    const Folded &foldedOf(const Dictation &record);
    void absorb();

    Table m_table;
    QList<QFuture<Table>> m_pending;
    QStringList m_terms;
    QStringList m_needles;
};
