/*
 * Trims, splits and normalises short texts, with isBlank() deciding what trimmed() removes and so
 * which pieces commaParts() drops.
 */
#include "Blanks.h"

namespace Blanks {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    // For a text of blanks only, start has already reached end, and the result is empty.
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList commaParts(const QString &text)
{
    QStringList parts;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString part = trimmed(piece);
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

QString comparisonKey(const QString &text)
{
    // Lower-casing can leave a pair that now composes, such as "J" with a combining caron, hence
    // the second pass.
    return text.normalized(QString::NormalizationForm_C).toLower().normalized(QString::NormalizationForm_C);
}

} // namespace Blanks
