#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

    // The whole text folded, cluster after cluster.
    const QString &folded() const { return m_folded; }
    // Every cluster folds to exactly one UTF-16 unit, so that a plain substring search of
    // folded() finds exactly what find() finds.
    bool foldsOneToOne() const { return m_oneToOne; }

    const QStringList &clusters() const { return m_clusters; }
    qsizetype size() const { return m_clusters.size(); }
    QString joined(qsizetype from, qsizetype to) const;
    // Where a cluster begins in the original text.
    qsizetype originalOffset(qsizetype cluster) const { return m_original[cluster]; }

private:
    qsizetype clusterAt(qsizetype offset) const;

    QStringList m_clusters;
    QString m_folded;
    QList<qsizetype> m_start;     // where cluster i begins in the folded form; [n] is its end
    QList<qsizetype> m_original;  // where cluster i begins in the original; [n] is its end
    bool m_oneToOne = true;
};
