#include "Pages/ActionRowLayout.h"

#include <QWidget>

namespace {

// Room between the leading group and the trailing one on a single row, beyond the spacing.
constexpr int groupGap = 12;

} // namespace

ActionRowLayout::ActionRowLayout(QWidget *parent)
    : TaggedItemLayout(parent)
{
}

void ActionRowLayout::addLeading(QWidget *widget)
{
    addTagged(widget, false);
}

void ActionRowLayout::addTrailing(QWidget *widget)
{
    addTagged(widget, true);
}

QSize ActionRowLayout::groupSize(bool trailing) const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : m_items) {
        if (entry.tag != trailing || entry.item->isEmpty())
            continue;
        const QSize size = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
        width += size.width();
        height = qMax(height, size.height());
        ++shown;
    }
    if (shown > 1)
        width += (shown - 1) * spacingOrDefault();
    return {width, height};
}

bool ActionRowLayout::fitsOnOneRow(int width) const
{
    const QMargins margins = contentsMargins();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    const int gap = leading.width() > 0 && trailing.width() > 0 ? spacingOrDefault() + groupGap : 0;
    return leading.width() + gap + trailing.width() <= width - margins.left() - margins.right();
}

int ActionRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    int rows = 0;
    if (fitsOnOneRow(width) || leading.isEmpty() || trailing.isEmpty())
        rows = qMax(leading.height(), trailing.height());
    else
        rows = leading.height() + spacingOrDefault() + trailing.height();
    return margins.top() + rows + margins.bottom();
}

QSize ActionRowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    const int gap = leading.width() > 0 && trailing.width() > 0 ? spacingOrDefault() + groupGap : 0;
    const int width = margins.left() + leading.width() + gap + trailing.width() + margins.right();
    return {width, heightForWidth(width)};
}

// The narrowest the bar can be, and the least height it ever takes: one row's. How tall it is
// at a given width is heightForWidth's answer, which is two rows where one does not fit.
QSize ActionRowLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    const int width = margins.left() + qMax(leading.width(), trailing.width()) + margins.right();
    const int height = margins.top() + qMax(leading.height(), trailing.height()) + margins.bottom();
    return {width, height};
}

void ActionRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const bool oneRow = fitsOnOneRow(rect.width());
    const QSize leading = groupSize(false);
    const int oneRowHeight = qMax(leading.height(), groupSize(true).height());
    const auto place = [this](bool trailing, int x, int top, int rowHeight) {
        for (const Entry &entry : m_items) {
            if (entry.tag != trailing || entry.item->isEmpty())
                continue;
            const QSize size = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
            entry.item->setGeometry(QRect(x, top + (rowHeight - size.height()) / 2, size.width(), size.height()));
            x += size.width() + spacingOrDefault();
        }
    };
    const QSize trailing = groupSize(true);
    const int trailingLeft = area.right() + 1 - trailing.width();
    if (oneRow || leading.isEmpty() || trailing.isEmpty()) {
        place(false, area.left(), area.top(), oneRowHeight);
        place(true, trailingLeft, area.top(), oneRowHeight);
        return;
    }
    place(false, area.left(), area.top(), leading.height());
    place(true, trailingLeft, area.top() + leading.height() + spacingOrDefault(), trailing.height());
}
