#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The small indeterminate progress spinner of the working states: twelve spokes, the brightest
// one turning once a second. The turn is a plain function of the time given, so the widgets
// that show it only repaint on their own timer.
namespace Spinner {

// How often a widget showing a spinner repaints.
inline constexpr int frameMs = 80;

void paint(QPainter &painter, const QRectF &rect, const QColor &color, qint64 monotonicMs);

} // namespace Spinner
