#include "ExactFixes.h"

#include "FoldedText.h"
#include "Graphemes.h"
#include "NeedleSet.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace ExactFixes {

namespace {

using Occurrence = FoldedText::Occurrence;
using Edit = FoldedText::Edit;

// The occurrences of a folded needle, left to right and not overlapping, and those of them
// that are whole words.
struct Scan
{
    QList<Occurrence> all;
    QList<Occurrence> words;
};

Scan scan(const FoldedText &text, const QString &needle)
{
    Scan found;
    const qsizetype n = text.size();
    qsizetype position = 0;
    while (true) {
        const Occurrence hit = text.find(needle, position);
        if (!hit.found())
            return found;
        found.all.append(hit);
        const bool wordBefore = hit.first > 0 && Graphemes::isWordCharacter(text.cluster(hit.first - 1));
        const bool wordAfter = hit.end < n && Graphemes::isWordCharacter(text.cluster(hit.end));
        if (!wordBefore && !wordAfter)
            found.words.append(hit);
        position = hit.end;
    }
}

// The text being fixed: the folded text as last written, and the edits of later pairs that
// are not written into it yet. Writing costs a pass over the whole text, so edits gather as
// long as they stay apart from each other and from what the next heard form finds; the text
// is written when they would meet.
class FixedText
{
public:
    FixedText(const QString &text, NeedleSet &needles)
        : m_text(text)
        , m_spare(QString())
        , m_needles(needles)
    {
        m_needles.mark(m_text.folded());
        m_needles.startRound();
    }

    void replace(qsizetype needle, const QString &folded, const QString &replacement)
    {
        // Marked since the last write: the heard form may occur across an edit not written yet.
        if (m_needles.markedThisRound(needle))
            write();
        Scan found = scan(m_text, folded);
        if (std::any_of(found.all.cbegin(), found.all.cend(),
                        [this](const Occurrence &hit) { return meetsPending(hit.first - 1, hit.end); })) {
            write();
            found = scan(m_text, folded);
        }
        if (found.words.isEmpty())
            return;
        QList<Edit> edits = m_text.edits(found.words, replacement);
        if (std::any_of(edits.cbegin(), edits.cend(), [this](const Edit &edit) { return tooClose(edit); })) {
            write();
            found = scan(m_text, folded);
            if (found.words.isEmpty())
                return;
            edits = m_text.edits(found.words, replacement);
        }
        markAround(edits);
        for (Edit &edit : edits) {
            const auto at = std::lower_bound(m_pending.begin(), m_pending.end(), edit.from,
                                             [](const Edit &e, qsizetype from) { return e.from < from; });
            m_pending.insert(at, std::move(edit));
        }
    }

    QString text()
    {
        write();
        return m_text.text();
    }

private:
    // The clusters [first, last] meet a pending edit, the cluster after it included: that one
    // stood for the edit's end when it was made.
    bool meetsPending(qsizetype first, qsizetype last) const
    {
        const auto it = std::lower_bound(m_pending.cbegin(), m_pending.cend(), first,
                                         [](const Edit &e, qsizetype at) { return e.to < at; });
        return it != m_pending.cend() && it->from <= last;
    }

    // A new edit must leave a pending one its own clusters, and be far enough from it that no
    // heard form can reach both: each edit's neighbourhood is read from the written text.
    bool tooClose(const Edit &edit) const
    {
        if (m_pending.isEmpty())
            return false;
        if (meetsPending(edit.from, edit.to))
            return true;
        const qsizetype reach = m_needles.longest();
        const qsizetype from = m_text.foldedOffset(edit.from) - reach;
        const qsizetype to = m_text.foldedOffset(std::min(edit.to + 1, m_text.size())) + reach;
        const auto endOf = [this](const Edit &pending) {
            return m_text.foldedOffset(std::min(pending.to + 1, m_text.size()));
        };
        const auto it = std::upper_bound(m_pending.cbegin(), m_pending.cend(), from,
                                         [&](qsizetype at, const Edit &pending) { return at < endOf(pending); });
        return it != m_pending.cend() && m_text.foldedOffset(it->from) < to;
    }

    // Marks the heard forms that occur where the edits meet the text: every other occurrence
    // in the text was there, and marked, before them. Edits closer than a heard form's length
    // are read in one window.
    void markAround(const QList<Edit> &edits)
    {
        const qsizetype reach = m_needles.longest() - 1;
        const QString &folded = m_text.folded();
        QString window;
        bool open = false;
        for (qsizetype i = 0; i < edits.size(); ++i) {
            const qsizetype start = m_text.foldedOffset(edits[i].from);
            const qsizetype end = m_text.foldedOffset(edits[i].to);
            if (!open) {
                const qsizetype before = std::max<qsizetype>(0, start - reach);
                window = folded.sliced(before, start - before);
                open = true;
            }
            window += FoldedText(edits[i].text).folded();
            const qsizetype next = i + 1 < edits.size() ? m_text.foldedOffset(edits[i + 1].from) : folded.size();
            if (i + 1 < edits.size() && next - end <= 2 * reach) {
                window += QStringView(folded).sliced(end, next - end);
                continue;
            }
            window += QStringView(folded).sliced(end, std::min(reach, folded.size() - end));
            m_needles.mark(window);
            open = false;
        }
    }

    void write()
    {
        if (m_pending.isEmpty())
            return;
        m_text.edit(m_spare, m_pending);
        std::swap(m_text, m_spare);
        m_pending.clear();
        m_needles.startRound();
    }

    FoldedText m_text;
    FoldedText m_spare;
    QList<Edit> m_pending; // in order of their place, apart
    NeedleSet &m_needles;
};

} // namespace

QString replaceWholeWords(const QString &heard, const QString &replacement, const QString &text)
{
    const QString needle = FoldedText::foldNeedle(heard);
    if (needle.isEmpty())
        return text;
    const FoldedText folded(text);
    return folded.replaced(scan(folded, needle).words, replacement).text();
}

// The same as replaceWholeWords for every pair in turn, longest heard form first, each on the
// output of the one before; but the text is folded once, one pass over it finds which heard
// forms occur at all, and only those are looked for.
QString apply(const QList<Rule> &rules, const QString &text)
{
    struct Pair
    {
        QString heard;
        QString replacement;
        qsizetype length = 0;
        qsizetype needle = -1;
    };
    QList<Pair> pairs;
    for (const Rule &rule : rules) {
        for (const QString &variant : rule.variants) {
            if (!variant.isEmpty())
                pairs.append({variant, rule.replacement, Graphemes::count(variant)});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.length > b.length; });

    QList<QString> needles;
    QHash<QString, qsizetype> needleIds;
    for (Pair &pair : pairs) {
        const QString needle = FoldedText::foldNeedle(pair.heard);
        if (needle.isEmpty())
            continue;
        auto it = needleIds.find(needle);
        if (it == needleIds.end()) {
            it = needleIds.insert(needle, needles.size());
            needles.append(needle);
        }
        pair.needle = *it;
    }
    if (needles.isEmpty())
        return text;

    NeedleSet occurring(needles);
    FixedText fixed(text, occurring);
    for (const Pair &pair : std::as_const(pairs)) {
        if (pair.needle != -1 && occurring.marked(pair.needle))
            fixed.replace(pair.needle, needles[pair.needle], pair.replacement);
    }
    return fixed.text();
}

} // namespace ExactFixes
