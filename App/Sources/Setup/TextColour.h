#pragma once

#include <QColor>
#include <QPalette>

#include <optional>

class QWidget;

// Gives a label (or any widget's text) a colour of its own, or, with none, a role of the
// palette, so that it follows the light and dark appearance again.
namespace TextColour {

void set(QWidget *widget, std::optional<QColor> color, QPalette::ColorRole role = QPalette::WindowText);

} // namespace TextColour
