#include "ExactFixes.h"

#include "Graphemes.h"

#include <algorithm>
#include <utility>

namespace ExactFixes {

namespace {

// Case and accents folded away, so that "CAFÉ" and "cafe" compare equal.
QString fold(const QString &cluster)
{
    const QString decomposed = cluster.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    }
    return bare.toCaseFolded();
}

// The text cluster by cluster with its folded form; start[i] is where cluster i begins in
// the folded form, start[n] its end.
struct FoldedText
{
    explicit FoldedText(const QString &text)
        : clusters(Graphemes::split(text))
    {
        start.reserve(clusters.size() + 1);
        for (const QString &cluster : clusters) {
            start.append(folded.size());
            folded += fold(cluster);
        }
        start.append(folded.size());
    }

    // The cluster that begins at a folded offset, or -1 when the offset falls inside one.
    qsizetype clusterAt(qsizetype offset) const
    {
        const auto it = std::lower_bound(start.cbegin(), start.cend(), offset);
        return (it != start.cend() && *it == offset) ? it - start.cbegin() : -1;
    }

    QString joined(qsizetype from, qsizetype to) const
    {
        QString text;
        for (qsizetype i = from; i < to; ++i)
            text += clusters[i];
        return text;
    }

    QStringList clusters;
    QString folded;
    QList<qsizetype> start;
};

struct Occurrence
{
    qsizetype first = -1; // cluster index
    qsizetype end = -1;   // one past the last cluster
};

Occurrence find(const FoldedText &text, const QString &needle, qsizetype fromCluster)
{
    qsizetype offset = text.folded.indexOf(needle, text.start[fromCluster]);
    while (offset != -1) {
        const qsizetype first = text.clusterAt(offset);
        const qsizetype end = text.clusterAt(offset + needle.size());
        if (first != -1 && end != -1 && end > first)
            return {first, end};
        offset = text.folded.indexOf(needle, offset + 1);
    }
    return {};
}

} // namespace

QString replaceWholeWords(const QString &heard, const QString &replacement, const QString &text)
{
    QString needle;
    for (const QString &cluster : Graphemes::split(heard))
        needle += fold(cluster);
    if (needle.isEmpty())
        return text;

    const FoldedText folded(text);
    const qsizetype n = folded.clusters.size();
    QString result;
    qsizetype position = 0;
    while (true) {
        const Occurrence hit = find(folded, needle, position);
        if (hit.first == -1) {
            result += folded.joined(position, n);
            return result;
        }
        result += folded.joined(position, hit.first);
        const bool wordBefore = hit.first > 0 && Graphemes::isWordCharacter(folded.clusters[hit.first - 1]);
        const bool wordAfter = hit.end < n && Graphemes::isWordCharacter(folded.clusters[hit.end]);
        result += (!wordBefore && !wordAfter) ? replacement : folded.joined(hit.first, hit.end);
        position = hit.end;
    }
}

QString apply(const QList<Rule> &rules, const QString &text)
{
    QList<std::pair<QString, QString>> pairs;
    for (const Rule &rule : rules) {
        for (const QString &variant : rule.variants) {
            if (!variant.isEmpty())
                pairs.append({variant, rule.replacement});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        return Graphemes::count(a.first) > Graphemes::count(b.first);
    });
    QString result = text;
    for (const auto &[heard, replacement] : pairs)
        result = replaceWholeWords(heard, replacement, result);
    return result;
}

} // namespace ExactFixes
