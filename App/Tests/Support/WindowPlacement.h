#pragma once

#include "LayoutFault.h"

#include <QList>
#include <QRect>

class QWidget;

// Where the window manager shows our windows, read from the X server: a top-level window must
// lie inside the work area (_NET_WORKAREA of the current desktop), and a sheet must stand above
// its parent in _NET_CLIENT_LIST_STACKING and be the active window (_NET_ACTIVE_WINDOW).
namespace WindowPlacement {

QList<LayoutFault> outsideWorkArea(QWidget *window);
// Waits (on the condition, within a generous bound) for the sheet to come above its parent
// with the focus, and reports it when it does not.
QList<LayoutFault> sheetBehind(QWidget *sheet, QWidget *parent);

} // namespace WindowPlacement
