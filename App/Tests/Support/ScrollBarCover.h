#pragma once

#include "LayoutFault.h"

#include <QList>

class QWidget;

// Finds what a scroll area shows under one of its own scroll bars: a widget placed in the view
// (a row of a list, say) that reaches into a shown scroll bar, in a widget and everything inside
// it that is on screen. Content the view can scroll to is left out: a part past the right edge
// when the view scrolls sideways, a part below the bottom when it scrolls up and down.
namespace ScrollBarCover {

QList<LayoutFault> find(QWidget *root);

} // namespace ScrollBarCover
