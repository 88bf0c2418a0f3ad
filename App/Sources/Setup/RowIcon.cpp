/*
 * Paints a symbol in the middle of a translucent rounded tile, both in palette colours, and
 * repaints when setSymbol() gets a different name.
 */
#include "Setup/RowIcon.h"

#include "Surfaces/Symbol.h"

#include <QPainter>
#include <QPainterPath>

RowIcon::RowIcon(const QString &symbol, QWidget *parent)
    : QWidget(parent), m_symbol(symbol)
{
    setFixedSize(30, 30);
}

void RowIcon::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void RowIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tile = palette().color(QPalette::Text);
    tile.setAlphaF(0.07f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, tile);
    // 16 wide with 7 on each side fills the fixed 30.
    Symbol::paint(painter, m_symbol, QRectF(7, 7, 16, 16), palette().color(QPalette::PlaceholderText));
}
