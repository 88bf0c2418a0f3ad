/*
 * Splits a text at its double asterisks in one place for both the HTML and the plain reading, so
 * the two agree on which markers count.
 */
#include "Surfaces/Emphasis.h"

#include <QLabel>
#include <QStringList>

namespace Emphasis {

namespace {

// Pieces between the markers alternate plain, bold, plain, ...; an unpaired marker stays text.
QStringList pieces(const QString &text)
{
    QStringList parts = text.split(QStringLiteral("**"));
    // One marker more than pieces can pair gives an even count: "a**b" splits in two and is joined
    // back as it was, while "**Tap:** starts" gives an empty piece, "Tap:" and " starts".
    if (parts.size() % 2 == 0) {
        const QString last = parts.takeLast();
        parts.last() += QStringLiteral("**") + last;
    }
    return parts;
}

} // namespace

QString toHtml(const QString &text)
{
    QString html;
    const QStringList parts = pieces(text);
    for (int i = 0; i < parts.size(); ++i) {
        QString escaped = parts.at(i).toHtmlEscaped();
        // Done after the escaping, which would turn the break tag into visible text.
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        html += (i % 2 == 1) ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return html;
}

QString plain(const QString &text)
{
    return pieces(text).join(QString());
}

void apply(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::RichText);
    label->setText(toHtml(text));
    label->setAccessibleName(plain(text));
}

} // namespace Emphasis
