/*
 * Draws one sidebar row as a button whose checked state is its selection, leaving fonts, wrapping,
 * height and painting to SidebarRowDelegate, so that measuring and drawing use the same rules.
 */
#include "Help/HelpSidebarRow.h"

#include "Help/SidebarRowDelegate.h"

#include <QPainter>

HelpSidebarRow::HelpSidebarRow(const QString &title, bool isChild, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_child(isChild)
{
    // nextCheckState() is empty, so a click is reported without changing the row; its owner moves
    // the selection with setSelected().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Font and height are asked for with the checked state, so a change may need a new height as
    // well as a repaint.
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateGeometry();
        update();
    });
}

QFont HelpSidebarRow::titleFont() const
{
    return SidebarRowDelegate::titleFont(m_child, isChecked());
}

QMargins HelpSidebarRow::textMargins() const
{
    return SidebarRowDelegate::textMargins(m_child);
}

QStringList HelpSidebarRow::lines(const QString &title, const QFont &font, int width)
{
    return SidebarRowDelegate::lines(title, font, width);
}

int HelpSidebarRow::heightForWidth(int width) const
{
    return SidebarRowDelegate::heightForWidth(m_title, m_child, isChecked(), width);
}

QSize HelpSidebarRow::sizeHint() const
{
    // A nominal width; a layout asks heightForWidth() again for the real one.
    const int width = 220;
    return QSize(width, heightForWidth(width));
}

QSize HelpSidebarRow::minimumSizeHint() const
{
    // Room for one line of text, 40 pixels wide, inside the margins.
    const QMargins margins = textMargins();
    return QSize(margins.left() + margins.right() + 40, margins.top() + margins.bottom() + QFontMetrics(titleFont()).lineSpacing());
}

void HelpSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SidebarRowDelegate::Look look;
    look.child = m_child;
    look.selected = isChecked();
    look.hovering = m_hovering;
    look.focused = hasFocus();
    SidebarRowDelegate::paintRow(painter, rect(), m_title, look, palette());
}

void HelpSidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HelpSidebarRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
