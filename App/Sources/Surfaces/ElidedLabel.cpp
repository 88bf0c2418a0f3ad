/*
 * Keeps the whole text and shortens it afresh at each paint, so a change of width needs no
 * bookkeeping here.
 */
#include "Surfaces/ElidedLabel.h"

#include "Surfaces/PlainToolTip.h"

#include <QPainter>

ElidedLabel::ElidedLabel(QWidget *parent, Qt::TextElideMode mode)
    : QWidget(parent), m_mode(mode)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

ElidedLabel::ElidedLabel(const QString &text, Qt::TextElideMode mode, QWidget *parent)
    : ElidedLabel(parent, mode)
{
    setText(text);
}

void ElidedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(PlainToolTip::of(text));
    setAccessibleName(text);
    // The size hint follows the text, so the layout has to ask for it again; update() alone would
    // redraw at the old width.
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(m_text, m_mode, width());
}

QSize ElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Independent of the text, so a long name cannot force the layout wider.
    return {fontMetrics().horizontalAdvance(QStringLiteral("W…W")), fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
