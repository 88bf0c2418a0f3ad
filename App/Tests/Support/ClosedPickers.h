#pragma once

#include "LayoutFault.h"

#include <QList>

#include <optional>

class QComboBox;
class QWidget;

// Finds closed pickers (combo boxes) that do not show their current entry whole: its text wider
// than the style's edit field, or, for a picker that paints its text itself
// (Surfaces/PaintedText.h), no run of text that is the whole entry: one shortened with "…",
// even on purpose.
namespace ClosedPickers {

std::optional<LayoutFault> check(const QComboBox *combo);
QList<LayoutFault> find(QWidget *root);

} // namespace ClosedPickers
