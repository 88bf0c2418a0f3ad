#pragma once

#include "LayoutFault.h"

#include <QList>

class QWidget;

// Finds push buttons side by side in one row of a window (their middles on one line, their
// heights overlapping) that are not of one height: a row of buttons keeps one weight. Flat
// buttons (links, glyphs) are left out.
namespace ButtonRows {

QList<LayoutFault> find(QWidget *root);

} // namespace ButtonRows
