/*
 * Reduces rich text to its plain characters through a QTextDocument and returns other text
 * unchanged.
 */
#include "ToolTipText.h"

#include <QTextDocument>

namespace ToolTipText {

QString shown(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace ToolTipText
