#pragma once

#include "LayoutFault.h"

#include <QImage>
#include <QList>

class QWidget;

// Finds marks and tracks that do not stand out from what lies around them, read from the
// window's own rendering, at 3:1:
//  - a help link's question mark, and a round check, ticked or not, whether it can be ticked
//    or not (a file still being written down has one that cannot);
//  - the empty part of a progress bar's track: beyond the fill, or at both ends of a bar
//    without a range, one of which the running stretch always leaves free.
// The mark's shade is the one of its pixels that stands out most; what it lies on is the
// commonest shade of a band just outside the widget.
namespace MarkContrast {

// `picture` is the grab of `root`'s window.
QList<LayoutFault> find(QWidget *root, const QImage &picture);

} // namespace MarkContrast
