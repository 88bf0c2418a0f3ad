#pragma once

#include "LayoutFault.h"

#include <QList>

class QWidget;

// Finds controls of one row that do not line up. Two controls stand in one row where they stand
// side by side with their heights overlapping by at least half the taller one's:
//  - push buttons of one row have one height (their middles within 3 pixels: a button one pixel
//    lower is still in the row); flat push buttons (links, glyphs) are left out;
//  - buttons of every kind (push, tool and icon buttons, check boxes, switches) and combo boxes
//    of one row share their vertical centre, within a pixel; a help mark belongs to its title's
//    line and is left out.
namespace ButtonRows {

QList<LayoutFault> find(QWidget *root);

} // namespace ButtonRows
