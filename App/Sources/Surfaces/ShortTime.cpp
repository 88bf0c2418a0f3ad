#include "Surfaces/ShortTime.h"

namespace ShortTime {

namespace {

bool isSecondsField(QChar c)
{
    return c == QLatin1Char('s') || c == QLatin1Char('z');
}

// A character between two fields: neither a field letter nor the start of quoted text.
bool isSeparator(QChar c)
{
    return !c.isLetter() && c != QLatin1Char('\'');
}

} // namespace

QString withoutSeconds(const QString &format)
{
    QString kept;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            kept += c;
            continue;
        }
        if (quoted || !isSecondsField(c)) {
            kept += c;
            continue;
        }
        // Drop the separator before the field, or after it when the field comes first.
        qsizetype end = kept.size();
        while (end > 0 && isSeparator(kept.at(end - 1)))
            --end;
        if (end > 0) {
            kept.truncate(end);
        } else {
            while (i + 1 < format.size() && (isSecondsField(format.at(i + 1)) || isSeparator(format.at(i + 1))))
                ++i;
        }
    }
    return kept;
}

QString format(const QLocale &locale)
{
    return withoutSeconds(locale.timeFormat(QLocale::ShortFormat));
}

QString text(const QTime &time, const QLocale &locale)
{
    return locale.toString(time, format(locale));
}

} // namespace ShortTime
