/*
 * Draws one named symbol in a colour of the palette, as a plain widget or as the icon of a flat
 * button. The widget works out its colour at each paint; the button holds a ready-made icon, so it
 * has to build that again when the palette changes.
 */
#include "Pages/GlyphLabel.h"

#include "Surfaces/Symbol.h"

#include <QEvent>
#include <QPainter>

GlyphLabel::GlyphLabel(const QString &name, QPalette::ColorRole role, int side, QWidget *parent)
    : QWidget(parent), m_name(name), m_role(role), m_side(side)
{
    setFixedSize(side, side);
    setAccessibleName(QString());
}

GlyphLabel::GlyphLabel(const QString &name, const QColor &color, int side, QWidget *parent)
    : GlyphLabel(name, QPalette::WindowText, side, parent)
{
    m_fixed = color;
}

void GlyphLabel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void GlyphLabel::setRole(QPalette::ColorRole role)
{
    // Without this, color() would go on preferring the fixed colour and the role would have no
    // effect.
    m_fixed.reset();
    m_role = role;
    update();
}

void GlyphLabel::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

QColor GlyphLabel::color() const
{
    QColor color = m_fixed.value_or(palette().color(m_role));
    // A colour that is already half transparent comes out at 0.25 when the opacity is 0.5.
    color.setAlphaF(float(color.alphaF() * m_opacity));
    return color;
}

void GlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Symbol::paint(painter, m_name, QRectF(0, 0, m_side, m_side), color());
}

SymbolButton::SymbolButton(const QString &name, QWidget *parent, int side)
    : QToolButton(parent), m_name(name), m_side(side)
{
    setAutoRaise(true);
    setIconSize(QSize(side, side));
    paintIcon();
}

void SymbolButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcon();
}

void SymbolButton::paintIcon()
{
    setIcon(Symbol::icon(m_name, palette().color(QPalette::PlaceholderText), m_side));
}
