#include "Help/HelpSidebarRow.h"

#include "Shell/AppTheme.h"
#include "Surfaces/Brand.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int maximumLines = 2;

} // namespace

HelpSidebarRow::HelpSidebarRow(const QString &title, bool isChild, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_child(isChild)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::toggled, this, [this] {
        updateGeometry();
        update();
    });
}

QFont HelpSidebarRow::titleFont() const
{
    if (m_child)
        return Brand::Font::callout();
    return isChecked() ? Brand::Font::bodySemibold() : Brand::Font::body();
}

QMargins HelpSidebarRow::textMargins() const
{
    return m_child ? QMargins(22, 4, 8, 4) : QMargins(10, 6, 8, 6);
}

QStringList HelpSidebarRow::lines(const QString &title, const QFont &font, int width)
{
    QStringList result;
    if (width <= 0)
        return {title};
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (result.size() == maximumLines - 1) {
            const QString rest = title.mid(line.textStart()).simplified();
            result << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result << title.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    if (result.isEmpty())
        result << QString();
    return result;
}

int HelpSidebarRow::heightForWidth(int width) const
{
    const QMargins margins = textMargins();
    const QFontMetrics metrics(titleFont());
    const int count = int(lines(m_title, titleFont(), width - margins.left() - margins.right()).size());
    return margins.top() + margins.bottom() + count * metrics.lineSpacing();
}

QSize HelpSidebarRow::sizeHint() const
{
    const int width = 220;
    return QSize(width, heightForWidth(width));
}

QSize HelpSidebarRow::minimumSizeHint() const
{
    const QMargins margins = textMargins();
    return QSize(margins.left() + margins.right() + 40, margins.top() + margins.bottom() + QFontMetrics(titleFont()).lineSpacing());
}

void HelpSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::shared().isDark();
    QColor fill;
    if (isChecked() && !m_child) {
        fill = Brand::accentColor();
        fill.setAlphaF(0.12f);
    } else if (m_hovering) {
        fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
    }
    if (fill.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, fill);
    }
    QColor ink = palette().color(QPalette::WindowText);
    if (isChecked())
        ink = Brand::brandText(dark);
    else if (m_child)
        ink = palette().color(QPalette::PlaceholderText);
    painter.setPen(ink);
    const QFont font = titleFont();
    painter.setFont(font);
    const QRect text = rect().marginsRemoved(textMargins());
    const QFontMetrics metrics(font);
    int y = text.top();
    for (const QString &line : lines(m_title, font, text.width())) {
        painter.drawText(QRect(text.left(), y, text.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    if (hasFocus()) {
        QPen focus(Brand::accentColor(), 1.5);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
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
