/*
 * Paints a checkable button as a sliding switch. QAbstractButton handles clicks and the checked
 * state, and paintEvent() derives the whole picture from the current state, with nothing cached
 * here.
 */
#include "Surfaces/Switch.h"

#include "Surfaces/Brand.h"

#include <QPainter>
#include <QPainterPath>

Switch::Switch(const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const
{
    return {40, 24};
}

void Switch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // The margin of 2 leaves room for the focus ring around the track.
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const double radius = track.height() / 2;
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.22f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Brand::accentColor() : off);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // At 40 × 24 the track is 36 × 20 and the knob 16 wide, so its left edge is at 4 when off and
    // 20 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        QPen ring(Brand::skyBlue(), 1.5);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius + 2, radius + 2);
    }
}
