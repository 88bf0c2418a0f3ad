#include "Pages/ActionRowLayout.h"

#include <QWidget>

namespace {

// Room between the leading group and the trailing one on a single row, beyond the spacing.
constexpr int groupGap = 12;
// Room between stacked leading controls.
constexpr int stackSpacing = 4;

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

QSize ActionRowLayout::stackSize() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : m_items) {
        if (entry.tag || entry.item->isEmpty())
            continue;
        const QSize size = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
        width = qMax(width, size.width());
        height += size.height();
        ++shown;
    }
    if (shown > 1)
        height += (shown - 1) * stackSpacing;
    return {width, height};
}

ActionRowLayout::Arrangement ActionRowLayout::arrangement(int width) const
{
    const QMargins margins = contentsMargins();
    const int inside = width - margins.left() - margins.right();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    if (leading.isEmpty() || trailing.isEmpty())
        return Arrangement::sideBySide;
    if (leading.width() + spacingOrDefault() + groupGap + trailing.width() <= inside)
        return Arrangement::sideBySide;
    if (stackSize().width() + spacingOrDefault() + trailing.width() <= inside)
        return Arrangement::leadingStacked;
    return Arrangement::twoRows;
}

bool ActionRowLayout::fitsOnOneRow(int width) const
{
    return arrangement(width) != Arrangement::twoRows;
}

int ActionRowLayout::rowsHeight(int width) const
{
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    switch (arrangement(width)) {
    case Arrangement::sideBySide:
        return qMax(leading.height(), trailing.height());
    case Arrangement::leadingStacked:
        return qMax(stackSize().height(), trailing.height());
    case Arrangement::twoRows:
        break;
    }
    return leading.height() + spacingOrDefault() + trailing.height();
}

int ActionRowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return margins.top() + rowsHeight(width) + margins.bottom();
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
    const Arrangement arranged = arrangement(rect.width());
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    // Side by side from `x`, each control centred in a row `rowHeight` high from `top`.
    const auto place = [this](bool trailing, int x, int top, int rowHeight) {
        for (const Entry &entry : m_items) {
            if (entry.tag != trailing || entry.item->isEmpty())
                continue;
            const QSize size = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
            entry.item->setGeometry(QRect(x, top + (rowHeight - size.height()) / 2, size.width(), size.height()));
            x += size.width() + spacingOrDefault();
        }
    };
    const int trailingLeft = area.right() + 1 - trailing.width();
    switch (arranged) {
    case Arrangement::sideBySide: {
        const int rowHeight = qMax(leading.height(), trailing.height());
        place(false, area.left(), area.top(), rowHeight);
        place(true, trailingLeft, area.top(), rowHeight);
        return;
    }
    case Arrangement::leadingStacked: {
        const QSize stack = stackSize();
        const int rowHeight = qMax(stack.height(), trailing.height());
        int y = area.top() + (rowHeight - stack.height()) / 2;
        for (const Entry &entry : m_items) {
            if (entry.tag || entry.item->isEmpty())
                continue;
            const QSize size = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
            entry.item->setGeometry(QRect(QPoint(area.left(), y), size));
            y += size.height() + stackSpacing;
        }
        place(true, trailingLeft, area.top(), rowHeight);
        return;
    }
    case Arrangement::twoRows:
        place(false, area.left(), area.top(), leading.height());
        place(true, trailingLeft, area.top() + leading.height() + spacingOrDefault(), trailing.height());
        return;
    }
}
