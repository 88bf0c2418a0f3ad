/*
 * Decides whether a space goes in front of inserted text, from the character before the cursor.
 * characterBeforeCursor fetches one reading of the focused element and hands it to
 * characterBefore, whose answer is meant for prefix; characterBefore and prefix work only on their
 * arguments. An unknown character runs through as none and ends as an empty prefix.
 */
#include "Spacing.h"

#include "FocusTracker.h"

#include <QTextBoundaryFinder>

namespace {

QString firstCharacter(const QString &text)
{
    // Grapheme boundaries keep a base letter and its combining marks together. Empty text has no
    // next boundary, so the result is then empty too.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : text.left(1);
}

bool isWhiteSpace(const QString &character)
{
    const uint first = character.toUcs4().value(0);
    return QChar::isSpace(char32_t(first)) || first == 0x2028 || first == 0x2029 || first == 0x85;
}

} // namespace

std::optional<QString> Spacing::characterBefore(const FocusedElement &element)
{
    // A selection starting at 0 has nothing before it, so it counts as unknown.
    if (!element.present || !element.selectionStart || *element.selectionStart - 1 < 0)
        return std::nullopt;
    if (!element.characterBefore || element.characterBefore->isEmpty())
        return std::nullopt;
    // Code points rather than UTF-16 units, so a character outside the basic plane takes one place
    // in the list.
    const QList<uint> characters = element.characterBefore->toUcs4();
    // The one just before the cursor, whatever the application gave around it.
    if (element.characterBeforeOffset) {
        // With the cursor at 12 and a piece that starts at 9, the index is 12 - 1 - 9 = 2, the
        // third character of the piece.
        const qsizetype index = qsizetype(*element.selectionStart) - 1 - *element.characterBeforeOffset;
        if (index >= 0 && index < characters.size())
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(&characters[index]), 1);
    }
    // Offsets that count something else than characters (UTF-16 units): the answer is the
    // character itself.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(&characters.back()), 1);
}

QFuture<std::optional<QString>> Spacing::characterBeforeCursor()
{
    return FocusTracker::shared().focusedElement().then(
        &FocusTracker::shared(),
        [](const FocusedElement &element) { return characterBefore(element); });
}

QString Spacing::prefix(const std::optional<QString> &before, const QString &text)
{
    // Without a known character no space is added.
    if (!before || before->isEmpty() || text.isEmpty())
        return QString();
    if (isWhiteSpace(*before))
        return QString();
    static const QStringList openers = {
        QStringLiteral("("), QStringLiteral("["), QStringLiteral("{"),
        QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("\u201C"),
        QStringLiteral("\u2018"), QStringLiteral("/"), QStringLiteral("-"),
    };
    if (openers.contains(*before))
        return QString();
    static const QStringList closers = {
        QStringLiteral("."), QStringLiteral(","), QStringLiteral(";"), QStringLiteral(":"),
        QStringLiteral("!"), QStringLiteral("?"), QStringLiteral(")"), QStringLiteral("]"),
        QStringLiteral("}"), QStringLiteral("\u201D"), QStringLiteral("\u2019"),
    };
    // After "word", the text ", and" gets no prefix, while "and" gets one space.
    if (closers.contains(firstCharacter(text)))
        return QString();
    return QStringLiteral(" ");
}
