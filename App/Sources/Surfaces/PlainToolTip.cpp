/*
 * Escapes a text and wraps it in paragraph markup through Qt::convertFromPlainText().
 */
#include "Surfaces/PlainToolTip.h"

#include <QTextDocument>

namespace PlainToolTip {

QString of(const QString &text)
{
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace PlainToolTip
