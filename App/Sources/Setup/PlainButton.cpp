/*
 * Measures and paints the icon and title by hand; sizeHint() and paintEvent() use the same gap, so
 * that the fixed size fits what is drawn.
 */
#include "Setup/PlainButton.h"

#include <QPainter>

#include <algorithm>

PlainButton::PlainButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const int symbol = icon().isNull() ? 0 : iconSize().width() + gap;
    const int height = std::max(metrics.height(), icon().isNull() ? 0 : iconSize().height());
    // With a 16 by 16 icon and a font 16 high, the height is 16 + 6 = 22, and 16 + 4 = 20 of the
    // width goes before the title.
    return {symbol + metrics.horizontalAdvance(text()), height + 2 * verticalPadding};
}

void PlainButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown())
        painter.setOpacity(0.6);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Normal : QPalette::Disabled;
    int x = 0;
    if (!icon().isNull()) {
        const QSize side = iconSize();
        icon().paint(&painter, QRect(QPoint(0, (height() - side.height()) / 2), side), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x = side.width() + gap;
    }
    const QRect title(x, 0, width() - x, height());
    painter.setPen(palette().color(group, QPalette::ButtonText));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        const QFontMetrics metrics = fontMetrics();
        // The centred title's baseline plus 2: with height 22, ascent 12 and descent 4 this is (22
        // + 8) / 2 + 2 = 17.
        const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2 + 2;
        painter.drawLine(x, baseline, width() - 1, baseline);
    }
}
