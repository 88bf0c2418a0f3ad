/*
 * Strips hesitation sounds with one regular expression, then tidies the result in a fixed chain of
 * replacements. remove() edits a copy, so the untouched input is still there for repairCapital()
 * to compare with at the end. It does not read the stored switch itself; acting on enabled() is
 * left to the caller.
 */
#include "Fillers.h"

#include "Graphemes.h"
#include "Store/Defaults.h"
#include "Utils/Blanks.h"

namespace Fillers {

namespace {

QRegularExpression unicodePattern(const QString &source)
{
    return QRegularExpression(source, QRegularExpression::UseUnicodePropertiesOption);
}

bool isLowerCase(const QString &cluster)
{
    // Digits and punctuation equal both their upper and lower forms, so the first half of the test
    // keeps them from counting as lower case.
    return cluster.toUpper() != cluster && cluster.toLower() == cluster;
}

bool isUpperCase(const QString &cluster)
{
    return cluster.toLower() != cluster && cluster.toUpper() == cluster;
}

// When filler removal left a lower-case start behind a text that began with a capital,
// the capital comes back.
QString repairCapital(const QString &result, const QString &input)
{
    if (result.isEmpty())
        return result;
    const QStringList resultClusters = Graphemes::split(result);
    const QString first = resultClusters.first();
    if (!isLowerCase(first))
        return result;
    for (const QString &cluster : Graphemes::split(input)) {
        if (!Graphemes::isLetter(cluster))
            continue;
        if (isUpperCase(cluster))
            return first.toUpper() + result.mid(first.size());
        return result;
    }
    return result;
}

} // namespace

bool enabled()
{
    return Defaults::shared().boolValue(QString::fromLatin1(enabledKey)).value_or(true);
}

void setEnabled(bool value)
{
    Defaults::shared().setBool(QString::fromLatin1(enabledKey), value);
}

const QRegularExpression &pattern()
{
    // Hyphen and apostrophe count as part of a word here, so "uh-huh" stays whole. A comma right
    // after the filler goes with it.
    static const QRegularExpression compiled = unicodePattern(QStringLiteral(
        "(?i)(?<![\\p{L}\\p{N}'-])(?:u+m+|u+h+m*|h+m+|e+rm*|a+h+)(?![\\p{L}\\p{N}'-]),?\\s*"));
    return compiled;
}

QString remove(const QString &text)
{
    static const QRegularExpression spaces = unicodePattern(QStringLiteral(" {2,}"));
    static const QRegularExpression spaceBeforeMark = unicodePattern(QStringLiteral("\\s+([,.!?;:])"));
    static const QRegularExpression commaBeforeMark = unicodePattern(QStringLiteral(",([.!?;:])"));
    static const QRegularExpression leadingMark = unicodePattern(QStringLiteral("^[,;:]\\s*"));

    QString result = text;
    result.replace(pattern(), QString());
    result.replace(spaces, QStringLiteral(" "));
    // The order matters: "Well, um." is "Well, ." once the filler is gone, "Well,." after this
    // step and "Well." after the next, which needs the comma to touch the mark.
    result.replace(spaceBeforeMark, QStringLiteral("\\1"));
    result.replace(commaBeforeMark, QStringLiteral("\\1"));
    result.replace(leadingMark, QString());
    result = Blanks::trimmed(result);
    return repairCapital(result, text);
}

} // namespace Fillers
