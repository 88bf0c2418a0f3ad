#pragma once

#include <QString>

// What a tooltip shows of its text. Qt's tooltip is a label that guesses the format
// (Qt::AutoText): a text that might be rich text is shown as HTML, any other as it stands.
namespace ToolTipText {

QString shown(const QString &toolTip);

} // namespace ToolTipText
