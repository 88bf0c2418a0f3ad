#include "Surfaces/RoundCheck.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Symbol.h"

#include <QPainter>

namespace {

// Room around the glyph for the focus ring.
constexpr int ringRoom = 2;

} // namespace

RoundCheck::RoundCheck(QWidget *parent)
    : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RoundCheck::sizeHint() const
{
    return {side + 2 * ringRoom, side + 2 * ringRoom};
}

QSize RoundCheck::minimumSizeHint() const
{
    return sizeHint();
}

bool RoundCheck::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void RoundCheck::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF glyph(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    if (isChecked()) {
        Symbol::paint(painter, QStringLiteral("checkmark.circle.fill"), glyph, palette().color(QPalette::Link));
    } else {
        // One ring whether the check can be ticked or not (a finished file's or one still being
        // written down): it reads at 3:1 or more on the rows and cards it stands on.
        Symbol::paint(painter, QStringLiteral("circle"), glyph,
                      palette().color(QPalette::Active, QPalette::PlaceholderText));
    }
    if (hasFocus()) {
        painter.setPen(QPen(Brand::skyBlue(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(glyph.adjusted(-1.25, -1.25, 1.25, 1.25));
    }
}
