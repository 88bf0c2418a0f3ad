#include "Pages/HistorySearch.h"

#include "Dictation.h"

#include <QtConcurrent/QtConcurrentRun>

HistorySearch::HistorySearch() = default;

HistorySearch::~HistorySearch()
{
    m_pending.waitForFinished();
}

QStringList HistorySearch::terms(const QString &search)
{
    QStringList pieces;
    qsizetype start = -1;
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
    return record.text().trimmed() + QLatin1Char(' ') + record.originalText().value_or(QString());
}

HistorySearch::Folded HistorySearch::fold(const QString &source)
{
    auto clusters = std::make_shared<const FoldedText>(source);
    Folded folded{source, clusters->folded(), nullptr};
    if (!clusters->foldsOneToOne())
        folded.clusters = std::move(clusters);
    return folded;
}

void HistorySearch::prepare(const QList<Dictation *> &records)
{
    absorb();
    QList<std::pair<const Dictation *, QString>> sources;
    sources.reserve(records.size());
    for (const Dictation *record : records) {
        const QString source = searchText(*record);
        const auto known = m_table.constFind(record);
        if (known == m_table.constEnd() || known->source != source)
            sources.append({record, source});
    }
    if (sources.isEmpty())
        return;
    // The worker only reads its own copies of the texts; the records stay on this thread.
    m_pending = QtConcurrent::run([sources] {
        Table table;
        table.reserve(sources.size());
        for (const auto &[record, source] : sources)
            table.insert(record, fold(source));
        return table;
    });
}

void HistorySearch::absorb()
{
    if (!m_pending.isValid())
        return;
    // The worker is doing what a search would do here anyway, and has a head start.
    m_pending.waitForFinished();
    const Table table = m_pending.result();
    m_pending = {};
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        m_table.insert(it.key(), it.value());
}

const HistorySearch::Folded &HistorySearch::foldedOf(const Dictation &record)
{
    const QString source = searchText(record);
    auto found = m_table.find(&record);
    if (found == m_table.end())
        found = m_table.insert(&record, fold(source));
    else if (found->source != source)
        *found = fold(source);
    return *found;
}

bool HistorySearch::matches(const Dictation &record, const QStringList &terms)
{
    if (terms.isEmpty())
        return true;
    absorb();
    if (terms != m_terms) {
        m_terms = terms;
        m_needles.clear();
        for (const QString &term : terms)
            m_needles.append(FoldedText::foldNeedle(term));
    }
    const Folded &folded = foldedOf(record);
    for (const QString &needle : std::as_const(m_needles)) {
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
