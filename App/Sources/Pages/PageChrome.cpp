/*
 * Helpers for the pages' look: a frameless scroll view put into a page, a thin tint of the text
 * colour, and a rounded fill.
 */
#include "Pages/PageChrome.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace PageChrome {

// The page must not have a layout yet, as this installs one.
QWidget *scrolling(QWidget *page, Qt::ScrollBarPolicy vertical)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(vertical);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return content;
}

QColor faint(const QWidget *widget, double strength)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    // Strength 0.5 gives an alpha of 0.05.
    color.setAlphaF(float(0.10 * strength));
    return color;
}

// Call it from the widget's paintEvent; Qt does not let a painter open on a widget elsewhere.
void fillRounded(QWidget *widget, qreal radius, const QColor &color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(box, color);
}

} // namespace PageChrome
