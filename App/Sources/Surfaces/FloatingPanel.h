#pragma once

#include <QPainterPath>

class QWidget;

// The window kind of the floating surfaces (notice, indicator): a frameless tool window above
// the others that never takes focus or activates the application. Without a compositing manager
// translucent areas would render black, so a mask in the shape of the surface replaces them.
namespace FloatingPanel {

void configure(QWidget *panel, bool passMouseThrough);
// Applies the rounded shape as a mask when no compositing manager runs.
void applyShape(QWidget *panel, const QPainterPath &shape);
bool hasCompositor();

} // namespace FloatingPanel
