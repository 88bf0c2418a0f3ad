/*
 * Measures and paints the rows of a sidebar. The static functions work from plain values, so a
 * caller needs no item view; paint and sizeHint feed them from a model index. heightForWidth and
 * paintRow both go through titleFont, textMargins and lines, and must keep doing so: the height
 * reserved for a row is right only while both wrap the title alike.
 */
#include "Help/SidebarRowDelegate.h"

#include "Services/AppTheme.h"
#include "Surfaces/Brand.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int maximumLines = 2;

} // namespace

SidebarRowDelegate::SidebarRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QFont SidebarRowDelegate::titleFont(bool child, bool selected)
{
    // A sub-section row keeps its font when selected, so its title wraps the same either way.
    if (child)
        return Brand::Font::callout();
    return selected ? Brand::Font::bodySemibold() : Brand::Font::body();
}

QMargins SidebarRowDelegate::textMargins(bool child)
{
    return child ? QMargins(22, 4, 8, 4) : QMargins(10, 6, 8, 6);
}

QStringList SidebarRowDelegate::lines(const QString &title, const QFont &font, int width)
{
    QStringList result;
    // With no room to wrap in, the title counts as a single line.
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
        // The line is broken here: its textLength and the start of the next line are not known
        // before.
        line.setLineWidth(width);
        // The last line allowed takes all that is left of the title, not just what the layout
        // would put on it, so that an ellipsis shows when it does not fit.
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

int SidebarRowDelegate::heightForWidth(const QString &title, bool child, bool selected, int width)
{
    const QMargins margins = textMargins(child);
    const QFont font = titleFont(child, selected);
    // At width 204 a section row wraps its title at 204 - 10 - 8 = 186; two lines of 17 pixels
    // then make 6 + 6 + 34 = 46.
    const int count = int(lines(title, font, width - margins.left() - margins.right()).size());
    return margins.top() + margins.bottom() + count * QFontMetrics(font).lineSpacing();
}

void SidebarRowDelegate::paintRow(QPainter &painter, const QRect &rect, const QString &title, const Look &look,
                                  const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::shared().isDark();
    // Stays invalid, and so unpainted, when neither case below holds. A selected section row keeps
    // its tint under the pointer, while a selected sub-section row can still get the hover fill.
    QColor fill;
    if (look.selected && !look.child) {
        fill = Brand::accentColor();
        fill.setAlphaF(0.12f);
    } else if (look.hovering) {
        fill = palette.color(QPalette::WindowText);
        fill.setAlphaF(0.05f);
    }
    if (fill.isValid()) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect), 8, 8);
        painter.fillPath(shape, fill);
    }
    QColor ink = palette.color(QPalette::WindowText);
    // Selection is tested before the kind of row, since this colour is what marks a selected
    // sub-section row.
    if (look.selected)
        ink = Brand::brandText(dark);
    else if (look.child)
        ink = palette.color(QPalette::PlaceholderText);
    painter.setPen(ink);
    const QFont font = titleFont(look.child, look.selected);
    painter.setFont(font);
    const QRect text = rect.marginsRemoved(textMargins(look.child));
    const QFontMetrics metrics(font);
    int y = text.top();
    for (const QString &line : lines(title, font, text.width())) {
        painter.drawText(QRect(text.left(), y, text.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        // The same step that heightForWidth counts for each line.
        y += metrics.lineSpacing();
    }
    if (look.focused) {
        painter.setPen(QPen(Brand::accentColor(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Drawn one pixel inside the row, so that the outer half of the pen, 0.75 pixels, stays
        // within it.
        painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 8, 8);
    }
    painter.restore();
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Look look;
    look.selected = option.state.testFlag(QStyle::State_Selected);
    look.hovering = option.state.testFlag(QStyle::State_MouseOver);
    look.focused = option.state.testFlag(QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    // Takes off what sizeHint added: of 2 pixels, one above the row and one below.
    const QRect row = option.rect.adjusted(0, rowSpacing / 2, 0, -rowSpacing / 2);
    paintRow(*painter, row, index.data(Qt::DisplayRole).toString(), look, option.palette);
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int width = option.rect.width();
    // The title has to be wrapped at the width it will be painted in, which is the viewport's;
    // option.rect serves only where there is no view.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    const QString title = index.data(Qt::DisplayRole).toString();
    // Room for the semibold title of a selected row, so that choosing one moves nothing.
    const int height = qMax(heightForWidth(title, false, false, width), heightForWidth(title, false, true, width));
    return QSize(width, height + rowSpacing);
}
