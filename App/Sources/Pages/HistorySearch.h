#pragma once

#include "FoldedText.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Dictation;

// The word search of the History page. A dictation is found when every term occurs somewhere
// in its search text (the text trimmed, a space, the words as heard before cleanup), ignoring
// case and accents, inside words too.
//
// It keeps the folded form of each dictation's search text, so that a keystroke costs one
// plain substring search per dictation and term. The forms are made on a worker thread as soon
// as the page has its dictations, and on the spot for a dictation whose text changed since.
class HistorySearch
{
public:
    HistorySearch();
    ~HistorySearch();
    HistorySearch(const HistorySearch &) = delete;
    HistorySearch &operator=(const HistorySearch &) = delete;

    // The search split at every white-space character, empty pieces dropped.
    static QStringList terms(const QString &search);
    static QString searchText(const Dictation &record);

    // Starts folding the search texts of the records in the background.
    void prepare(const QList<Dictation *> &records);
    // Every term (as given by terms()) is found in the record's search text.
    bool matches(const Dictation &record, const QStringList &terms);
    // Drops what is kept for a record that left the store.
    void forget(const Dictation *record);

private:
    struct Folded
    {
        QString source;
        QString folded;
        // Kept only where a plain search of `folded` could end inside a character.
        std::shared_ptr<const FoldedText> clusters;
    };
    using Table = QHash<const Dictation *, Folded>;

    static Folded fold(const QString &source);
    const Folded &foldedOf(const Dictation &record);
    void absorb();

    Table m_table;
    QFuture<Table> m_pending;
    QStringList m_terms;
    QStringList m_needles;
};
