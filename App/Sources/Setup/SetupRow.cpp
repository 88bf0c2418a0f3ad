/*
 * Draws a rounded card inset by shadowRoom on every side, with the content laid out inside it.
 * makeContent() sets margins and a minimum height that match the inset in paintCard(), so the two
 * must change together. Both are static and take what they need as arguments, which lets
 * SetupChoice use them without deriving from this class.
 */
#include "Setup/SetupRow.h"

#include "Surfaces/SoftShadow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

SetupRow::SetupRow(QWidget *parent)
    : QWidget(parent), m_content(makeContent(this))
{
}

QHBoxLayout *SetupRow::makeContent(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setSpacing(14);
    layout->setContentsMargins(14 + shadowRoom, 8 + shadowRoom, 14 + shadowRoom, 8 + shadowRoom);
    // The card itself is at least 58 high; the room for the shadow comes on top.
    row->setMinimumHeight(58 + 2 * shadowRoom);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return layout;
}

void SetupRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SetupRow::paintCard(QPainter &painter, const QRect &rect, bool selected, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect).adjusted(shadowRoom, shadowRoom, -shadowRoom, -shadowRoom);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    if (selected) {
        QPainterPath atOrigin;
        // The shadow image has its own origin, so the card's offset within the widget is taken off
        // here and put back by drawImage().
        atOrigin.addRoundedRect(card.translated(-rect.topLeft()), 12, 12);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        QTransform scale;
        scale.scale(ratio, ratio);
        // Worked out in device pixels: at ratio 2 a rect of 300 by 80 asks for 600 by 160, and
        // setDevicePixelRatio() brings that back to 300 by 80 when drawn.
        QImage shadow = SoftShadow::of(scale.map(atOrigin.translated(0, 1)), rect.size() * ratio, int(3 * ratio),
                                       Qt::black);
        shadow.setDevicePixelRatio(ratio);
        painter.setOpacity(0.08);
        painter.drawImage(rect.topLeft(), shadow);
        painter.setOpacity(1.0);
    }
    painter.fillPath(shape, palette.color(QPalette::Base));
    QColor stroke = palette.color(QPalette::Text);
    stroke.setAlphaF(selected ? 0.18f : 0.06f);
    painter.setPen(QPen(stroke, 1));
    QPainterPath inside;
    // Half a unit in, so that the outer edge of the 1 wide stroke falls on the card's edge; the
    // radius shrinks by the same half.
    inside.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.drawPath(inside);
    painter.restore();
}

void SetupRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCard(painter, rect(), m_selected, palette());
}
