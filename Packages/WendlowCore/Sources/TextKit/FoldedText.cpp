/*
 * Keeps a text and its folded form side by side, with two parallel offset tables that tie each
 * grapheme cluster to its place in both. Building appends pieces, either split and folded afresh
 * or copied from another text, and then closes the tables with an end entry that the lookups rely
 * on. Searching runs on the folded string and turns hits back into cluster indexes. Replacing
 * first works out edits in cluster indexes of the old text, then writes a new text that copies the
 * stretches between them.
 */
#include "FoldedText.h"

#include "Graphemes.h"

#include <QHash>

#include <algorithm>

namespace {

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

FoldedText::FoldedText(const QString &text)
{
    m_text.reserve(text.size());
    m_folded.reserve(text.size());
    m_start.reserve(std::size_t(text.size()) + 1);
    m_original.reserve(std::size_t(text.size()) + 1);
    appendText(text);
    close();
}

QString FoldedText::fold(const QString &text)
{
    if (isAscii(text))
        return text.toLower();
    // Decomposing splits "É" into "E" and a combining accent, which the loop drops, so precomposed
    // and decomposed spellings fold alike. A cluster made only of such marks folds to nothing.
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
    // Folded one cluster at a time because appendText() folds the text that way; both sides of a
    // search must go through the same steps.
    QString needle;
    for (const QString &cluster : Graphemes::split(text))
        needle += fold(cluster);
    return needle;
}

void FoldedText::appendText(QStringView text)
{
    // A text repeats the same few characters: each distinct one is folded once.
    QHash<QStringView, QString> folds;
    // Offsets from the splitter count from the start of this piece, so the length already stored
    // is added. It has to be read before the piece is appended at the end.
    const qsizetype base = m_text.size();
    const auto add = [&](qsizetype start, qsizetype end) {
        const QStringView cluster = text.sliced(start, end - start);
        m_start.push_back(m_folded.size());
        m_original.push_back(base + start);
        if (cluster.size() == 1 && cluster[0].unicode() < 0x80) {
            const char16_t c = cluster[0].unicode();
            m_folded += QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            return;
        }
        auto it = folds.find(cluster);
        if (it == folds.end())
            it = folds.insert(cluster, fold(cluster.toString()));
        m_folded += *it;
    };
    Graphemes::forEach(text, add);
    m_text += text;
}

void FoldedText::appendClusters(const FoldedText &from, qsizetype first, qsizetype end)
{
    if (first >= end)
        return;
    // Both shifts compare the source position with the current end of this text, so they are taken
    // before anything is appended. If the copied part starts at 10 in the source and 13 units are
    // stored here, 3 is added to each offset. The source must be closed, since its entry at `end`
    // is read below.
    const qsizetype foldedShift = m_folded.size() - from.m_start[first];
    const qsizetype originalShift = m_text.size() - from.m_original[first];
    const auto shifted = [first, end](std::vector<qsizetype> &to, const std::vector<qsizetype> &source,
                                      qsizetype shift) {
        const std::size_t at = to.size();
        to.insert(to.end(), source.begin() + first, source.begin() + end);
        for (std::size_t i = at; i < to.size(); ++i)
            to[i] += shift;
    };
    shifted(m_start, from.m_start, foldedShift);
    shifted(m_original, from.m_original, originalShift);
    m_folded += QStringView(from.m_folded).sliced(from.m_start[first], from.m_start[end] - from.m_start[first]);
    m_text += QStringView(from.m_text).sliced(from.m_original[first], from.m_original[end] - from.m_original[first]);
}

// Adds the end entry that makes size() right and lets cluster i be measured as entry i + 1 minus
// entry i. Call it once, after the last append. CR LF is one cluster of two folded units, so a
// text holding it is not one-to-one.
void FoldedText::close()
{
    m_start.push_back(m_folded.size());
    m_original.push_back(m_text.size());
    m_oneToOne = std::adjacent_find(m_start.begin(), m_start.end(), [](qsizetype a, qsizetype b) {
                     return b - a != 1;
                 }) == m_start.end();
}

FoldedText FoldedText::replaced(const QList<Occurrence> &spans, const QString &replacement) const
{
    if (spans.isEmpty())
        return *this;
    FoldedText result;
    edit(result, edits(spans, replacement));
    return result;
}

QList<FoldedText::Edit> FoldedText::edits(const QList<Occurrence> &spans, const QString &replacement) const
{
    // In "say foo now" with "foo" at clusters [4, 7) and "bar" as replacement, the edit starts at
    // 3 with " bar", takes in the space at 7, and stops at 8 because "n" still splits off whole.
    // The result is {3, 8, " bar "}.
    QList<Edit> edits;
    const qsizetype n = size();
    qsizetype next = 0;
    while (next < spans.size()) {
        // A grapheme break depends on the character after it and on what precedes it, so the
        // cluster in front of a span keeps its start, and the edit runs on until a cluster of
        // the old text comes out of the new split whole.
        const qsizetype from = std::max(edits.isEmpty() ? 0 : edits.last().to, spans[next].first - 1);
        QString text = joined(from, spans[next].first) + replacement;
        qsizetype position = spans[next].end;
        ++next;
        while (true) {
            // At most one cluster lies between here and the next span, and that span would need it
            // as its own front cluster, so both go into one edit.
            if (next < spans.size() && spans[next].first <= position + 1) {
                text += joined(position, spans[next].first) + replacement;
                position = spans[next].end;
                ++next;
                continue;
            }
            if (position >= n)
                break;
            text += cluster(position);
            ++position;
            if (position == n)
                break;
            // The edit may end only if a break falls exactly between the gathered text and the
            // next old cluster; otherwise the two would join, and that cluster is taken in as
            // well.
            QString check = text;
            check += cluster(position);
            const QList<qsizetype> ends = Graphemes::ends(check);
            if (ends.size() >= 2 && ends[ends.size() - 2] == text.size())
                break;
        }
        edits.append({from, position, text});
    }
    return edits;
}

void FoldedText::edit(FoldedText &result, const QList<Edit> &edits) const
{
    // `result` must be a different object, as it is emptied before this text is read. Resizing to
    // 0 keeps its memory, and the cached cluster list belongs to its former text.
    result.m_text.resize(0);
    result.m_folded.resize(0);
    result.m_start.clear();
    result.m_original.clear();
    result.m_clusters.reset();
    // With room to spare, so that editing again into the same memory seldom allocates.
    qsizetype grown = 0;
    for (const Edit &edit : edits)
        grown += edit.text.size() + 2;
    const auto room = [](qsizetype needed) { return needed + needed / 4; };
    result.m_text.reserve(room(m_text.size() + grown));
    result.m_folded.reserve(room(m_folded.size() + grown));
    result.m_start.reserve(std::size_t(room(qsizetype(m_start.size()) + grown)));
    result.m_original.reserve(std::size_t(room(qsizetype(m_original.size()) + grown)));
    qsizetype copied = 0;
    for (const Edit &edit : edits) {
        result.appendClusters(*this, copied, edit.from);
        result.appendText(edit.text);
        copied = edit.to;
    }
    result.appendClusters(*this, copied, size());
    result.close();
}

const QStringList &FoldedText::clusters() const
{
    if (!m_clusters) {
        QStringList clusters;
        clusters.reserve(size());
        for (qsizetype i = 0; i < size(); ++i)
            clusters.append(cluster(i).toString());
        m_clusters = std::move(clusters);
    }
    return *m_clusters;
}

QStringView FoldedText::cluster(qsizetype index) const
{
    return QStringView(m_text).sliced(m_original[index], m_original[index + 1] - m_original[index]);
}

qsizetype FoldedText::clusterAt(qsizetype offset) const
{
    // An offset inside a cluster gives -1. The end entry counts too, so a match reaching the end
    // of the text maps to size().
    const auto it = std::lower_bound(m_start.cbegin(), m_start.cend(), offset);
    return (it != m_start.cend() && *it == offset) ? qsizetype(it - m_start.cbegin()) : -1;
}

QString FoldedText::joined(qsizetype from, qsizetype to) const
{
    if (from >= to)
        return QString();
    return m_text.sliced(m_original[from], m_original[to] - m_original[from]);
}

FoldedText::Occurrence FoldedText::find(const QString &foldedNeedle, qsizetype fromCluster) const
{
    if (foldedNeedle.isEmpty() || fromCluster >= qsizetype(m_start.size()))
        return {};
    qsizetype offset = m_folded.indexOf(foldedNeedle, m_start[fromCluster]);
    while (offset != -1) {
        // A hit must begin and end on cluster borders. A Hangul syllable folds to several units,
        // so a needle without its final consonant matches the first units but ends inside the
        // cluster and is refused.
        const qsizetype first = clusterAt(offset);
        const qsizetype end = clusterAt(offset + foldedNeedle.size());
        if (first != -1 && end != -1 && end > first)
            return {first, end};
        // Moves on by one unit, not by the needle's length, because a valid match may overlap the
        // refused one.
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
    // An empty needle, or one that folds to nothing, is not found in any text.
    return find(foldNeedle(needle)).found();
}
