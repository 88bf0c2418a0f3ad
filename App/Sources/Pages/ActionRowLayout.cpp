/*
 * Places two groups of controls in one of four arrangements, picked by testing which fits the
 * width, from a single row down to two. heightForWidth and setGeometry both ask arrangement, so
 * the height reported and the placing follow the same choice. A false tag marks a leading control
 * and a true one a trailing control, and empty items are skipped throughout. Measuring never
 * changes a control: setGeometry alone switches the compact state, and itemSize corrects for
 * whichever state it finds.
 */
#include "Pages/ActionRowLayout.h"

#include "Surfaces/BrandStyle.h"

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

// The hint reflects the control's present state, so the saving is added or taken off only when the
// other size is asked for. With a saving of 12, a control hinting 100 at its own size gives 88 for
// compact; once compact it hints 88 and gives 100 for own. The chosen arrangement therefore does
// not depend on the one before it.
QSize ActionRowLayout::itemSize(const Entry &entry, Size size)
{
    QSize hint = entry.item->sizeHint().expandedTo(entry.item->minimumSize());
    const QWidget *widget = entry.item->widget();
    const int saving = BrandStyle::compactSaving(widget);
    const bool compactNow = saving > 0 && BrandStyle::isCompact(widget);
    if (compactNow && size == Size::own)
        hint.rwidth() += saving;
    else if (!compactNow && size == Size::compact)
        hint.rwidth() -= saving;
    return hint;
}

// Spacing is counted only between shown controls: three of width 80 at spacing 8 give 240 + 16 =
// 256. A group with nothing to show measures 0 by 0, which arrangement reads as absent.
QSize ActionRowLayout::groupSize(bool trailing, Size size) const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : m_items) {
        if (entry.tag != trailing || entry.item->isEmpty())
            continue;
        const QSize item = itemSize(entry, size);
        width += item.width();
        height = qMax(height, item.height());
        ++shown;
    }
    if (shown > 1)
        width += (shown - 1) * spacingOrDefault();
    return {width, height};
}

// The widest control sets the width and the heights add up: controls 20 and 32 high give 20 + 32 +
// 4 = 56.
QSize ActionRowLayout::stackSize(Size size) const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : m_items) {
        if (entry.tag || entry.item->isEmpty())
            continue;
        const QSize item = itemSize(entry, size);
        width = qMax(width, item.width());
        height += item.height();
        ++shown;
    }
    if (shown > 1)
        height += (shown - 1) * stackSpacing;
    return {width, height};
}

// Only the plain spacing is required between the stack and the trailing group, not the extra
// groupGap a single row needs. An exact fit counts.
bool ActionRowLayout::fitsStacked(int inside, Size size) const
{
    return stackSize(size).width() + spacingOrDefault() + groupSize(true, size).width() <= inside;
}

// Each shown leading control overwrites the result, so the last one added wins; with none shown it
// is 0.
int ActionRowLayout::lastStackedHeight(Size size) const
{
    int height = 0;
    for (const Entry &entry : m_items) {
        if (!entry.tag && !entry.item->isEmpty())
            height = itemSize(entry, size).height();
    }
    return height;
}

// The last control is taken out of the stack and put back as part of the line it shares with the
// trailing group, which is as high as the taller of the two. Heights 20 and 32 beside a trailing
// group of 40 give 56 - 32 + 40 = 64.
int ActionRowLayout::stackedRowHeight(Size size) const
{
    const int last = lastStackedHeight(size);
    return stackSize(size).height() - last + qMax(last, groupSize(true, size).height());
}

ActionRowLayout::Arrangement ActionRowLayout::arrangement(int width) const
{
    const QMargins margins = contentsMargins();
    const int inside = width - margins.left() - margins.right();
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    // With one group absent there is nothing to separate, so a single row is kept however narrow
    // the width.
    if (leading.isEmpty() || trailing.isEmpty())
        return Arrangement::sideBySide;
    // Leading 150 and trailing 200 at spacing 8 need 150 + 8 + 12 + 200 = 370 inside the margins.
    if (leading.width() + spacingOrDefault() + groupGap + trailing.width() <= inside)
        return Arrangement::sideBySide;
    if (fitsStacked(inside, Size::own))
        return Arrangement::leadingStacked;
    if (fitsStacked(inside, Size::compact))
        return Arrangement::compactStacked;
    return Arrangement::twoRows;
}

int ActionRowLayout::rowsHeight(int width) const
{
    const QSize leading = groupSize(false);
    const QSize trailing = groupSize(true);
    switch (arrangement(width)) {
    case Arrangement::sideBySide:
        return qMax(leading.height(), trailing.height());
    case Arrangement::leadingStacked:
    case Arrangement::compactStacked:
        // One height serves both stacked forms because the compact size in itemSize changes only
        // the width.
        return stackedRowHeight(Size::own);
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
    // This is the same gap the one-row test in arrangement uses, so at the hinted width the bar
    // gets its single row.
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
    // In the last resort each group has a row to itself, so the wider group alone sets the limit.
    const int width = margins.left() + qMax(leading.width(), trailing.width()) + margins.right();
    const int height = margins.top() + qMax(leading.height(), trailing.height()) + margins.bottom();
    return {width, height};
}

void ActionRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    // arrangement takes off the margins itself, so it is given the full width and not that of
    // area.
    const Arrangement arranged = arrangement(rect.width());
    const Size size = arranged == Arrangement::compactStacked ? Size::compact : Size::own;
    for (const Entry &entry : std::as_const(m_items)) {
        // Both directions pass through here, so controls return to their own size when the bar
        // widens again.
        if (QWidget *widget = entry.item->widget(); BrandStyle::compactSaving(widget) > 0)
            BrandStyle::setCompact(widget, size == Size::compact);
    }
    const QSize leading = groupSize(false, size);
    const QSize trailing = groupSize(true, size);
    // Side by side from `x`, each control centred in a row `rowHeight` high from `top`.
    const auto place = [this, size](bool trailing, int x, int top, int rowHeight) {
        for (const Entry &entry : m_items) {
            if (entry.tag != trailing || entry.item->isEmpty())
                continue;
            const QSize item = itemSize(entry, size);
            entry.item->setGeometry(QRect(x, top + (rowHeight - item.height()) / 2, item.width(), item.height()));
            x += item.width() + spacingOrDefault();
        }
    };
    // QRect::right() is one less than left plus width, hence the + 1: an area from 10 that is 300
    // wide ends at 310, and a trailing group of 120 starts at 190.
    const int trailingLeft = area.right() + 1 - trailing.width();
    switch (arranged) {
    case Arrangement::sideBySide: {
        const int rowHeight = qMax(leading.height(), trailing.height());
        place(false, area.left(), area.top(), rowHeight);
        place(true, trailingLeft, area.top(), rowHeight);
        return;
    }
    case Arrangement::leadingStacked:
    case Arrangement::compactStacked: {
        // The last of the stacked controls (a button under the count) stands on the trailing
        // controls' line, centred with them; the ones above it stand over that line.
        const int last = lastStackedHeight(size);
        const int line = qMax(last, trailing.height());
        // With stacked heights 20 and 32, a trailing height of 40 and top 0, the line starts at 64
        // - 40 = 24. The first control stands at 0, the next reaches 24 and is centred to 28.
        const int lineTop = area.top() + stackedRowHeight(size) - line;
        int y = area.top();
        for (const Entry &entry : m_items) {
            if (entry.tag || entry.item->isEmpty())
                continue;
            const QSize item = itemSize(entry, size);
            // Each stands under the one before it; the last of them ends the stack at the line.
            if (y >= lineTop)
                y = lineTop + (line - item.height()) / 2;
            entry.item->setGeometry(QRect(QPoint(area.left(), y), item));
            y += item.height() + stackSpacing;
        }
        place(true, trailingLeft, lineTop, line);
        return;
    }
    case Arrangement::twoRows:
        place(false, area.left(), area.top(), leading.height());
        // The second row starts one spacing below the first, matching the sum in rowsHeight.
        place(true, trailingLeft, area.top() + leading.height() + spacingOrDefault(), trailing.height());
        return;
    }
}
