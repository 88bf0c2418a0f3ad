#include "Spacing.h"

#include "FocusTracker.h"

#include <QTextBoundaryFinder>

namespace {

QString firstCharacter(const QString &text)
{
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
    if (!element.present || !element.selectionStart || *element.selectionStart - 1 < 0)
        return std::nullopt;
    if (!element.characterBefore || element.characterBefore->isEmpty())
        return std::nullopt;
    const QString &text = *element.characterBefore;
    const qsizetype last = text.size() >= 2 && text.back().isLowSurrogate()
                                   && text.at(text.size() - 2).isHighSurrogate()
                               ? text.size() - 2
                               : text.size() - 1;
    return text.mid(last);
}

QFuture<std::optional<QString>> Spacing::characterBeforeCursor()
{
    return FocusTracker::shared().focusedElement().then(
        &FocusTracker::shared(),
        [](const FocusedElement &element) { return characterBefore(element); });
}

QString Spacing::prefix(const std::optional<QString> &before, const QString &text)
{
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
    if (closers.contains(firstCharacter(text)))
        return QString();
    return QStringLiteral(" ");
}
