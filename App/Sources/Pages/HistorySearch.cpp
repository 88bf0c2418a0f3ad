/*
 * Answers the History page's word search from a table of folded texts, keyed by record address.
 * prepare() hands the texts of unknown or changed records to a small thread pool, absorb() waits
 * for the resulting tables and merges them, and matches() then tests one record, folding it on the
 * spot if its entry is missing or stale. The members are touched only on the caller's thread: a
 * worker gets copies of the strings and returns a table of its own, so there is no lock.
 */
#include "Pages/HistorySearch.h"

#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Store/StoreEntity.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Two workers: enough to be done before the first keystroke, few enough to leave the page's
// own drawing its share of a busy computer.
constexpr int workerCount = 2;

QThreadPool *pool()
{
    // Made on first use and never deleted, so no static destructor has to stop threads while the
    // program exits.
    static QThreadPool *const made = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(workerCount);
        threads->setObjectName(QStringLiteral("com.pardu.wendlow.history-search"));
        return threads;
    }();
    return made;
}

// Holds the search of one context as the context's child, so that it goes with the context.
class SearchOfContext : public QObject
{
public:
    explicit SearchOfContext(ModelContext &context)
        : QObject(&context)
    {
        setObjectName(QStringLiteral("HistorySearch"));
        // The signal passes a plain StoredRecord, so the entity is compared before the
        // static_cast, which checks nothing itself.
        connect(&context, &ModelContext::removed, this, [this](StoredRecord *record) {
            if (&record->entity() == &Dictation::storeEntity())
                search.forget(static_cast<Dictation *>(record));
        });
    }

    HistorySearch search;
};

} // namespace

HistorySearch &HistorySearch::of(ModelContext &context)
{
    // SearchOfContext has no Q_OBJECT macro, so qobject_cast could not pick it out among the
    // context's children; dynamic_cast can.
    for (QObject *child : context.children()) {
        if (auto *held = dynamic_cast<SearchOfContext *>(child))
            return held->search;
    }
    return (new SearchOfContext(context))->search;
}

HistorySearch::HistorySearch() = default;

HistorySearch::~HistorySearch()
{
    // Blocks until the folding already queued has finished, because a task started by
    // QtConcurrent::run cannot be cancelled this way.
    for (QFuture<Table> &pending : m_pending)
        pending.waitForFinished();
}

QStringList HistorySearch::terms(const QString &search)
{
    QStringList pieces;
    qsizetype start = -1;
    // Runs one step past the end, where the end counts as a blank and closes the last piece. "ab
    // c" has size 5: index 2 closes "ab", the second blank finds no open piece, and index 5 closes
    // "c".
    for (qsizetype i = 0; i <= search.size(); ++i) {
        const bool blank = i == search.size() || search.at(i).isSpace();
        if (blank && start != -1) {
            pieces.append(search.mid(start, i - start));
            start = -1;
        } else if (!blank && start == -1) {
            start = i;
        }
    }
    return pieces;
}

QString HistorySearch::searchText(const Dictation &record)
{
    return searchText(record.text(), record.originalText());
}

QString HistorySearch::searchText(const QString &text, const std::optional<QString> &original)
{
    // The space keeps a term from matching across the join: "car" and "pet" become "car pet",
    // which "carpet" does not match.
    return text.trimmed() + QLatin1Char(' ') + original.value_or(QString());
}

HistorySearch::Folded HistorySearch::fold(const QString &text, const std::optional<QString> &original)
{
    auto clusters = std::make_shared<const FoldedText>(searchText(text, original));
    Folded folded{text, original, clusters->folded(), nullptr};
    if (!clusters->foldsOneToOne())
        folded.clusters = std::move(clusters);
    return folded;
}

void HistorySearch::prepare(const QList<Dictation *> &records)
{
    // Merging first makes earlier results count as known, so a second call does not fold the same
    // records again. It waits if workers are still busy.
    absorb();
    struct Source
    {
        const Dictation *record;
        QString text;
        std::optional<QString> original;
    };
    QList<Source> sources;
    sources.reserve(records.size());
    for (const Dictation *record : records) {
        const auto known = m_table.constFind(record);
        if (known == m_table.constEnd() || !isCurrent(*known, *record))
            sources.append({record, record->text(), record->originalText()});
    }
    // The workers only read their own copies of the texts; the records stay on this thread.
    const qsizetype chunk = qMax<qsizetype>(500, (sources.size() + workerCount - 1) / workerCount);
    // 1200 records give chunks of 600, so two tasks; 600 records give 500 and 100, since a chunk
    // is at least 500. With nothing to fold no task starts.
    for (qsizetype from = 0; from < sources.size(); from += chunk) {
        const QList<Source> part = sources.mid(from, chunk);
        m_pending.append(QtConcurrent::run(pool(), [part] {
            Table table;
            table.reserve(part.size());
            for (const Source &source : part)
                table.insert(source.record, fold(source.text, source.original));
            return table;
        }));
    }
}

void HistorySearch::absorb()
{
    // The workers are doing what a search would do here anyway, and have a head start.
    for (QFuture<Table> &pending : m_pending) {
        // result() waits for the worker. A form may be older than the record's text by now;
        // foldedOf() notices that when the record is next searched.
        const Table table = pending.result();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            m_table.insert(it.key(), it.value());
    }
    m_pending.clear();
}

bool HistorySearch::isCurrent(const Folded &folded, const Dictation &record)
{
    // The same data, not merely equal text: a cheap test on every keystroke. A text set anew
    // to an equal value is folded again, which is only a little work wasted.
    const QString text = record.text();
    const std::optional<QString> original = record.originalText();
    // Equal addresses prove equal text because the stored copy keeps its buffer alive, so the
    // address cannot pass to another string, and editing shared data moves the edited string to a
    // new buffer. Empty strings are compared by size alone.
    const auto same = [](const QString &a, const QString &b) {
        return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
    };
    return same(folded.text, text) && folded.original.has_value() == original.has_value()
        && (!original || same(*folded.original, *original));
}

// The reference points into m_table and holds only until the table next changes.
const HistorySearch::Folded &HistorySearch::foldedOf(const Dictation &record)
{
    auto found = m_table.find(&record);
    if (found == m_table.end())
        found = m_table.insert(&record, fold(record.text(), record.originalText()));
    else if (!isCurrent(*found, record))
        *found = fold(record.text(), record.originalText());
    return *found;
}

bool HistorySearch::matches(const Dictation &record, const QStringList &terms)
{
    if (terms.isEmpty())
        return true;
    absorb();
    // A search calls this for record after record with the same terms, so the needles are folded
    // only when the terms change.
    if (terms != m_terms) {
        m_terms = terms;
        m_needles.clear();
        for (const QString &term : terms)
            m_needles.append(FoldedText::foldNeedle(term));
    }
    const Folded &folded = foldedOf(record);
    for (const QString &needle : std::as_const(m_needles)) {
        // A term that folds to nothing matches no record, whereas contains() would find an empty
        // needle everywhere. An empty list of terms, handled above, matches every record.
        if (needle.isEmpty())
            return false;
        const bool found = folded.clusters ? folded.clusters->find(needle).found()
                                           : folded.folded.contains(needle);
        if (!found)
            return false;
    }
    return true;
}

void HistorySearch::forget(const Dictation *record)
{
    m_table.remove(record);
}
