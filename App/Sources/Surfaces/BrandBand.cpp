/*
 * Paints a decorative strip in three layers, back to front: a diagonal base gradient, an orange
 * glow and a faint turned mark. The static paint() does the work for any painter and rectangle;
 * paintEvent() hands it the widget's own rectangle and layout direction.
 */
#include "Surfaces/BrandBand.h"

#include "Surfaces/Brand.h"
#include "Surfaces/WendlowMarkView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

BrandBand::BrandBand(QWidget *parent)
    : QWidget(parent)
{
    // Qt does not erase the background first, so the base gradient has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BrandBand::paint(QPainter &painter, const QRectF &rect, bool rightToLeft)
{
    painter.save();
    painter.setClipRect(rect);
    const auto leading = [&](double fraction) {
        return rightToLeft ? rect.right() - fraction * rect.width() : rect.left() + fraction * rect.width();
    };

    QLinearGradient base(QPointF(leading(0), rect.top()), QPointF(leading(1), rect.bottom()));
    base.setColorAt(0, Brand::navy());
    base.setColorAt(1, Brand::blue());
    painter.fillRect(rect, base);

    QColor glowColor = Brand::glowOrange();
    glowColor.setAlphaF(0.35f);
    QRadialGradient glow(QPointF(leading(0.08), rect.top() + 0.5 * rect.height()), 220);
    glow.setColorAt(0, glowColor);
    // The same orange at alpha 0: past the 220-pixel radius this stop continues and adds nothing.
    glow.setColorAt(1, QColor(glowColor.red(), glowColor.green(), glowColor.blue(), 0));
    painter.fillRect(rect, glow);

    // The watermark: 180 points, turned 12 degrees clockwise about its centre, at the trailing
    // edge, then moved 30 points further out and 10 down.
    constexpr double side = 180;
    // Left to right in a 760-pixel strip starting at 0, the centre is 760 - 90 + 30 = 700; the
    // clip cuts what passes 760.
    const double centreX = rightToLeft ? rect.left() + side / 2 - 30 : rect.right() - side / 2 + 30;
    const double centreY = rect.center().y() + 10;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centreX, centreY);
    painter.rotate(12);
    WendlowMarkView::paint(painter, QRectF(-side / 2, -side / 2, side, side),
                           WendlowMarkView::Style::watermark(QColor(255, 255, 255, 20)));
    painter.restore();
}

void BrandBand::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), layoutDirection() == Qt::RightToLeft);
}
