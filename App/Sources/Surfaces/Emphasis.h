#pragma once

#include <QString>

class QLabel;

// Fixed texts with spans between double asterisks ("**Tap:** starts") show those spans in bold.
// The text is escaped first, so nothing else in it is ever read as markup.
namespace Emphasis {

QString toHtml(const QString &text);
// The text without its asterisks, as a screen reader should read it.
QString plain(const QString &text);
// Shows the text on the label in that form.
void apply(QLabel *label, const QString &text);

} // namespace Emphasis
