/*
 * Wraps a dictation in tags for the model, strips them from the reply, and decides whether the
 * reply may stand. validate() compares lengths first and then digit runs, throwing a Rejection at
 * the first test that fails. It hands back the cleaned text unchanged, so unwrapping has to come
 * before it.
 */
#include "CleanupGuard.h"

#include "Graphemes.h"

#include <QSet>

namespace CleanupGuard {

// The description reads the kind and the digits, so m_what must stay declared after both. Storing
// its bytes keeps the pointer from what() valid as long as the object lives.
Rejection::Rejection(Kind kind, const QString &digitRun)
    : m_kind(kind)
    , m_digitRun(digitRun)
    , m_what(errorDescription().toUtf8())
{
}

QString Rejection::errorDescription() const
{
    switch (m_kind) {
    case Kind::droppedNumber:
        return QStringLiteral("AI cleanup changed the number %1, so Wendlow typed your exact words instead.")
            .arg(m_digitRun);
    case Kind::changedTooMuch:
        break;
    }
    return QStringLiteral("AI cleanup made too many changes, so Wendlow typed your exact words instead.");
}

const char *Rejection::what() const noexcept
{
    return m_what.constData();
}

QString wrap(const QString &text)
{
    return QString::fromLatin1(openingTag) + QLatin1Char('\n') + text + QLatin1Char('\n')
        + QString::fromLatin1(closingTag);
}

QString unwrap(const QString &reply)
{
    QString text = reply;
    text.remove(QString::fromLatin1(openingTag), Qt::CaseSensitive);
    text.remove(QString::fromLatin1(closingTag), Qt::CaseSensitive);
    return text.trimmed();
}

// Separators neither join the run nor end it: "1,250.50" gives "125050", while "3, 4" gives "3"
// and "4" because the space ends the first.
QStringList digitRuns(const QString &text)
{
    QStringList runs;
    QString current;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            current.append(c);
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            continue;
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs;
}

QString validate(const QString &original, const QString &cleaned)
{
    const qsizetype n = Graphemes::count(original);
    const qsizetype m = Graphemes::count(cleaned);
    // The 40 spare characters leave short texts room: for 10 characters, up to 55 pass.
    if (m > (3 * n) / 2 + 40)
        throw Rejection::changedTooMuch();
    // Texts under 60 characters have no lower limit. At 60 the reply needs at least 24.
    if (n >= 60 && m < (2 * n) / 5)
        throw Rejection::changedTooMuch();

    const QStringList kept = digitRuns(cleaned);
    // A set ignores order and repeats, so a number said twice need appear only once in the reply.
    const QSet<QString> present(kept.cbegin(), kept.cend());
    for (const QString &run : digitRuns(original)) {
        if (!present.contains(run))
            throw Rejection::droppedNumber(run);
    }
    return cleaned;
}

} // namespace CleanupGuard
