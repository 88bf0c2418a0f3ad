#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// A text compared ignoring letter case and accents ("CAFÉ" finds "cafe"), grapheme cluster by
// cluster, so that a match always covers whole user-perceived characters of the original.
// Shared by the exact fixes and the searches of the pages.
class FoldedText
{
public:
    // A place in the original text, in UTF-16 units.
    struct Range
    {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range &) const = default;
    };

    // Clusters, by index: the first and one past the last.
    struct Occurrence
    {
        qsizetype first = -1;
        qsizetype end = -1;
        bool found() const { return first != -1; }
    };

    explicit FoldedText(const QString &text);

    // Case and accents folded away.
    static QString fold(const QString &text);
    // A needle folded cluster by cluster, as find() expects it.
    static QString foldNeedle(const QString &text);

    // The first occurrence of an already folded needle at or after a cluster.
    Occurrence find(const QString &foldedNeedle, qsizetype fromCluster = 0) const;
    // Every occurrence of the needle (folded here), in order and not overlapping.
    QList<Range> matches(const QString &needle) const;
    bool contains(const QString &needle) const;

    // The clusters as strings, made on the first call (not from two threads at once).
    const QStringList &clusters() const;
    qsizetype size() const { return qsizetype(m_original.size()) - 1; }
    QStringView cluster(qsizetype index) const;
    QString joined(qsizetype from, qsizetype to) const;
    // Where a cluster begins in the original text.
    qsizetype originalOffset(qsizetype cluster) const { return m_original[cluster]; }

    // The original text, and all of it folded; where a cluster begins in the folded form.
    const QString &text() const { return m_text; }
    const QString &folded() const { return m_folded; }
    // Every cluster folds to exactly one UTF-16 unit, so that a plain substring search of
    // folded() finds exactly what find() finds.
    bool foldsOneToOne() const { return m_oneToOne; }
    qsizetype foldedOffset(qsizetype cluster) const { return m_start[cluster]; }

    // The text with every span (in order, not overlapping) replaced by the replacement. The
    // clusters around each seam are split again, so the result is the same as
    // FoldedText(the replaced text), without folding again what did not change.
    FoldedText replaced(const QList<Occurrence> &spans, const QString &replacement) const;

    // The same in two steps, for callers that gather the edits of several replacements and
    // write them at once. An edit puts `text` in place of the clusters [from, to): the spans
    // with the clusters around them that the new text can join.
    struct Edit
    {
        qsizetype from = 0;
        qsizetype to = 0;
        QString text;
    };
    QList<Edit> edits(const QList<Occurrence> &spans, const QString &replacement) const;
    // Writes the text with the edits (in order, apart) into `result`, whose memory is used
    // again, so that a caller editing many times swaps two texts instead of allocating.
    void edit(FoldedText &result, const QList<Edit> &edits) const;

private:
    FoldedText() = default;
    void appendText(QStringView text);
    void appendClusters(const FoldedText &from, qsizetype first, qsizetype end);
    void close();
    qsizetype clusterAt(qsizetype offset) const;

    QString m_text;
    mutable std::optional<QStringList> m_clusters;
    QString m_folded;
    std::vector<qsizetype> m_start;     // where cluster i begins in the folded form; [n] is its end
    std::vector<qsizetype> m_original;  // where cluster i begins in the original; [n] is its end
    bool m_oneToOne = true;
};
