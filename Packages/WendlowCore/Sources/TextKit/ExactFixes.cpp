#include "ExactFixes.h"

#include "FoldedText.h"
#include "Graphemes.h"

#include <algorithm>
#include <utility>

namespace ExactFixes {

QString replaceWholeWords(const QString &heard, const QString &replacement, const QString &text)
{
    const QString needle = FoldedText::foldNeedle(heard);
    if (needle.isEmpty())
        return text;

    const FoldedText folded(text);
    const qsizetype n = folded.size();
    QString result;
    qsizetype position = 0;
    while (true) {
        const FoldedText::Occurrence hit = folded.find(needle, position);
        if (!hit.found()) {
            result += folded.joined(position, n);
            return result;
        }
        result += folded.joined(position, hit.first);
        const bool wordBefore = hit.first > 0 && Graphemes::isWordCharacter(folded.clusters()[hit.first - 1]);
        const bool wordAfter = hit.end < n && Graphemes::isWordCharacter(folded.clusters()[hit.end]);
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
