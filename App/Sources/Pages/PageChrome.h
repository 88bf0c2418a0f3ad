#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

// The pieces of look that the Files, History and Vocabulary pages share.
namespace PageChrome {

// The page's content in a vertical scroll view without a frame, over the page's own
// background; returns the widget to lay the content out in.
QWidget *scrolling(QWidget *page, Qt::ScrollBarPolicy vertical = Qt::ScrollBarAsNeeded);
// The faintest level of the text colour (about 10 %) at a strength between 0 and 1.
QColor faint(const QWidget *widget, double strength);
// Fills the widget's whole rectangle, rounded by the radius, with the colour.
void fillRounded(QWidget *widget, qreal radius, const QColor &color);

} // namespace PageChrome
