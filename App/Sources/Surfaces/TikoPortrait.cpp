#include "Surfaces/TikoPortrait.h"

#include "Surfaces/WendlowMarkView.h"

#include <QFile>
#include <QPainter>

namespace TikoPortrait {

namespace {

constexpr double width = 440;
constexpr double opacity = 0.09;
constexpr double tiltDegrees = -8;  // counter-clockwise
constexpr double offsetRight = 90;
constexpr double offsetDown = 120;

} // namespace

QImage image()
{
    static const QImage portrait = [] {
        QImage fromResource(QStringLiteral(":/Images/TikoPortrait.png"));
        if (!fromResource.isNull())
            return fromResource;
        return WendlowMarkView::render(WendlowMarkView::Style::icon(), QSize(880, 880));
    }();
    return portrait;
}

void paintBehind(QPainter &painter, const QRect &rect)
{
    const QImage portrait = image();
    if (portrait.isNull() || portrait.width() == 0)
        return;
    const double height = width * portrait.height() / portrait.width();
    const QRectF target(rect.right() + 1 - width + offsetRight, rect.bottom() + 1 - height + offsetDown, width, height);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect);
    painter.setOpacity(opacity);
    painter.translate(target.center());
    painter.rotate(tiltDegrees);
    painter.translate(-target.center());
    painter.drawImage(target, portrait);
    painter.restore();
}

} // namespace TikoPortrait
