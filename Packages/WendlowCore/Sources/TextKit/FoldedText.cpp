#include "FoldedText.h"

#include "Graphemes.h"

#include <algorithm>

FoldedText::FoldedText(const QString &text)
    : m_clusters(Graphemes::split(text))
{
    m_start.reserve(m_clusters.size() + 1);
    m_original.reserve(m_clusters.size() + 1);
    qsizetype original = 0;
    for (const QString &cluster : m_clusters) {
        m_start.append(m_folded.size());
        m_original.append(original);
        const QString folded = fold(cluster);
        m_oneToOne = m_oneToOne && folded.size() == 1;
        m_folded += folded;
        original += cluster.size();
    }
    m_start.append(m_folded.size());
    m_original.append(original);
}

QString FoldedText::fold(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    }
    return bare.toCaseFolded();
}

QString FoldedText::foldNeedle(const QString &text)
{
    QString needle;
    for (const QString &cluster : Graphemes::split(text))
        needle += fold(cluster);
    return needle;
}

qsizetype FoldedText::clusterAt(qsizetype offset) const
{
    const auto it = std::lower_bound(m_start.cbegin(), m_start.cend(), offset);
    return (it != m_start.cend() && *it == offset) ? it - m_start.cbegin() : -1;
}

QString FoldedText::joined(qsizetype from, qsizetype to) const
{
    QString text;
    for (qsizetype i = from; i < to; ++i)
        text += m_clusters[i];
    return text;
}

FoldedText::Occurrence FoldedText::find(const QString &foldedNeedle, qsizetype fromCluster) const
{
    if (foldedNeedle.isEmpty() || fromCluster >= m_start.size())
        return {};
    qsizetype offset = m_folded.indexOf(foldedNeedle, m_start[fromCluster]);
    while (offset != -1) {
        const qsizetype first = clusterAt(offset);
        const qsizetype end = clusterAt(offset + foldedNeedle.size());
        if (first != -1 && end != -1 && end > first)
            return {first, end};
        offset = m_folded.indexOf(foldedNeedle, offset + 1);
    }
    return {};
}

QList<FoldedText::Range> FoldedText::matches(const QString &needle) const
{
    QList<Range> ranges;
    const QString folded = foldNeedle(needle);
    qsizetype from = 0;
    while (true) {
        const Occurrence hit = find(folded, from);
        if (!hit.found())
            return ranges;
        ranges.append({m_original[hit.first], m_original[hit.end] - m_original[hit.first]});
        from = hit.end;
    }
}

bool FoldedText::contains(const QString &needle) const
{
    return find(foldNeedle(needle)).found();
}
