#pragma once

#include "LayoutFault.h"

#include <QList>
#include <QStringList>

class QWidget;

// Finds text a window does not show whole, in a widget and everything inside it that is on
// screen: a wrapping label lower than its height for its width, a single-line label narrower
// or lower than its text, a button, check box, radio button, line edit (text and placeholder)
// whose text does not fit the style's contents rectangle, a closed picker that does not show its
// current entry whole (Support/ClosedPickers.h), a run of text a
// widget paints itself (Surfaces/PaintedText.h) that does not fit its rectangle unless it is
// shortened on purpose, a widget cut by its parent (a scroll area's viewport aside), a layout
// whose minimum is larger than its widget, and content wider than a view that cannot scroll
// sideways.
namespace CutText {

QList<LayoutFault> find(QWidget *root);

// The same faults, one line each, for a test that expects none.
QStringList described(QWidget *root);

} // namespace CutText
