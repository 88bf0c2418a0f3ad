/*
 * Pads one content widget and paints a rounded wash behind it, in a colour that fill() works out
 * afresh at each paint, so a new look needs a repaint but no new layout.
 */
#include "Surfaces/CardBackground.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

CardBackground::CardBackground(QWidget *content, Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CardBackground::setLook(Look look)
{
    m_look = look;
    update();
}

QColor CardBackground::fill() const
{
    if (m_look.tinted) {
        QColor color = m_look.color;
        // Scales the colour's own alpha rather than replacing it: a tint already at 0.5 is painted
        // at 0.04.
        color.setAlphaF(color.alphaF() * 0.08f);
        return color;
    }
    // The faintest level of the text colour (about 10 %), at half strength.
    QColor color = palette().color(QPalette::WindowText);
    color.setAlphaF(0.10f * 0.5f);
    return color;
}

void CardBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(card, fill());
}
