#pragma once

#include "LayoutFault.h"

#include <QColor>
#include <QImage>
#include <QList>

class QWidget;

// Finds controls whose marks do not stand out from what they lie on, read from the window's own
// rendering (the style decides these colours, not the palette):
//  - the title of a disabled push button or combo box below 3:1 on the button's fill;
//  - a scroll bar's handle below 3:1 against its track;
//  - a menu item's text below 4.5:1 on the menu, whether it can be chosen or not (a section
//    title is an item that cannot).
// A fill or track is the commonest shade of its area; a title's shade is the one of its pixels
// that stands out most.
namespace ControlContrast {

// `picture` is the grab of `root`'s window.
QList<LayoutFault> find(QWidget *root, const QImage &picture);

// The contrast of an icon's most opaque pixels (their commonest shade, laid on the panel) on a
// panel of that colour.
double iconContrast(const QImage &icon, const QColor &panel);
// The share of the pixels painted in either icon that only one of them paints: 0 for one shape
// in two colours.
double shapeDifference(const QImage &a, const QImage &b);

} // namespace ControlContrast
