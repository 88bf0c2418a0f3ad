/*
 * Supplies the portrait and paints it faintly into the lower right corner of a surface.
 */
#include "Surfaces/TikoPortrait.h"

#include "Surfaces/WendlowMarkView.h"

#include <QFile>
#include <QPainter>

namespace TikoPortrait {

QImage image()
{
    // Loaded once and then shared; if the resource cannot be read, the rendered icon takes its
    // place.
    static const QImage portrait = [] {
        QImage fromResource(QStringLiteral(":/Images/TikoPortrait.png"));
        if (!fromResource.isNull())
            return fromResource;
        return WendlowMarkView::render(WendlowMarkView::Style::icon(), QSize(880, 880));
    }();
    return portrait;
}

void paintBehind(QPainter &painter, const QRect &rect, const Placement &placement)
{
    const QImage portrait = image();
    if (portrait.isNull() || portrait.width() == 0)
        return;
    const double width = placement.width;
    const double height = width * portrait.height() / portrait.width();
    // QRect::right() is the last column inside, hence the + 1. In the home placement the 440 wide
    // target starts 350 left of the right edge and ends 90 beyond it.
    const QRectF target(rect.right() + 1 - width + placement.offsetRight,
                        rect.bottom() + 1 - height + placement.offsetDown, width, height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect);
    painter.setOpacity(placement.opacity);
    // Moving the origin to the centre makes the portrait tilt about its own middle.
    painter.translate(target.center());
    painter.rotate(placement.tiltDegrees);
    painter.translate(-target.center());
    painter.drawImage(target, portrait);
    painter.restore();
}

} // namespace TikoPortrait
