/*
 * Computes the pill's corner in y-up space, where minY is the lower edge. origin() picks a place
 * by the spot and then clamps it to the screen; qtTopLeft() converts a corner for Qt.
 */
#include "IndicatorPlacement.h"

#include <algorithm>

namespace {
qreal minY(const QRectF &r) { return r.y(); }
qreal maxY(const QRectF &r) { return r.y() + r.height(); }
qreal minX(const QRectF &r) { return r.x(); }
qreal maxX(const QRectF &r) { return r.x() + r.width(); }
} // namespace

QPointF IndicatorPlacement::origin(const TypingSpot &spot, const QSizeF &panel, const QRectF &visible)
{
    const QRectF &s = spot.rect;
    const qreal w = panel.width();
    const qreal h = panel.height();
    qreal x = 0;
    qreal y = 0;
    if (spot.kind == TypingSpot::Kind::field && s.height() > tallField) {
        x = minX(s) + 16;
        y = std::max(minY(s) + 16, minY(visible) + 8);
    } else {
        x = minX(s) - 12;
        // Below the spot first: with the screen bottom at 0, a spot at y 30, height 20, and a pill
        // 40 high, this gives -20, so the pill goes above, at 60.
        y = minY(s) - gap - h;
        if (y < minY(visible) + 4) {
            y = maxY(s) + gap;
            if (y + h > maxY(visible) - 4)
                y = minY(visible) + 48;
        }
    }
    x = std::max(x, minX(visible) + 8);
    x = std::min(x, maxX(visible) - w - 8);
    y = std::max(y, minY(visible) + 4);
    // The upper limit comes last, so a pill too tall for the screen keeps its top margin.
    y = std::min(y, maxY(visible) - h - 4);
    return QPointF(x, y);
}

QPointF IndicatorPlacement::bottomCenter(const QSizeF &panel, const QRectF &visible)
{
    return QPointF(visible.center().x() - panel.width() / 2, minY(visible) + 48);
}

QPointF IndicatorPlacement::qtTopLeft(const QPointF &origin, const QSizeF &panel, qreal primaryHeight)
{
    return TypingSpot::flipped(QRectF(origin, panel), primaryHeight).topLeft();
}
