/*
 * Paints one frame of a spinner from a clock value and keeps no state between frames.
 */
#include "Surfaces/Spinner.h"

#include <QPainter>

#include <cmath>

namespace Spinner {

void paint(QPainter &painter, const QRectF &rect, const QColor &color, qint64 monotonicMs)
{
    constexpr int spokes = 12;
    const double side = std::min(rect.width(), rect.height());
    // At 250 ms the lead is spoke 3, a quarter turn.
    const int lead = int((monotonicMs % 1000) * spokes / 1000);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    QPen pen(color, std::max(1.0, side / 9.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        const int age = (lead - i + spokes) % spokes;
        QColor shade = color;
        // Opacity falls with age, from 1.0 at the lead to 0.23 at age 11.
        shade.setAlphaF(float(color.alphaF() * (1.0 - age * 0.07)));
        pen.setColor(shade);
        painter.setPen(pen);
        // Spoke 0 points straight up, and later ones follow clockwise.
        const double angle = i * 2 * M_PI / spokes - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(direction * side * 0.22, direction * side * 0.46);
    }
    painter.restore();
}

} // namespace Spinner
