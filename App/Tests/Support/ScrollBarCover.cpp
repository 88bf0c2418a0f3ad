/*
 * Reports widgets that lie under a scroll bar and cannot be scrolled out from beneath it. find()
 * goes through the shown scroll areas, and check() compares their visible bars with the widgets
 * placed in the view, with both rectangles in the area's coordinates. A bar is passed over when
 * the view scrolls across it, since the covered part can then be brought into sight.
 */
#include "ScrollBarCover.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The area must be an ancestor of the widget, as mapTo() requires.
QRect within(const QWidget *widget, const QWidget *area)
{
    return {widget->mapTo(area, QPoint()), widget->size()};
}

bool isShown(const QScrollBar *bar, const QAbstractScrollArea *area)
{
    return bar->isVisibleTo(area) && bar->width() > 0 && bar->height() > 0;
}

// Whether the view can bring what lies past its edges along `orientation` into sight.
bool scrolls(const QAbstractScrollArea *area, Qt::Orientation orientation)
{
    const QScrollBar *bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    // A bar that is hidden counts as no scrolling even if it has a range, and so does a shown bar
    // without one.
    return isShown(bar, area) && bar->maximum() > bar->minimum();
}

// The widgets placed in the view: the rows of a scroll area's widget, or the widgets laid on
// the viewport of another kind of view.
QList<QWidget *> placed(const QAbstractScrollArea *area)
{
    const auto *scroll = qobject_cast<const QScrollArea *>(area);
    // A scroll area that has no widget set falls back to its viewport, like the other views.
    const QWidget *content = scroll && scroll->widget() ? scroll->widget() : area->viewport();
    QList<QWidget *> widgets;
    // Taking direct children only gives one fault for a covered row, not another for each widget
    // inside it.
    for (QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isVisibleTo(area) && child->width() > 0 && child->height() > 0)
            widgets << child;
    }
    return widgets;
}

void check(const QAbstractScrollArea *area, QList<LayoutFault> &faults)
{
    struct Side
    {
        const QScrollBar *bar;
        const char *name;
        // The direction a widget would have to move to come out from under the bar: sideways for a
        // vertical bar, up or down for a horizontal one.
        Qt::Orientation across;
    };
    const Side sides[] = {{area->verticalScrollBar(), "vertical", Qt::Horizontal},
                          {area->horizontalScrollBar(), "horizontal", Qt::Vertical}};
    for (const Side &side : sides) {
        // A vertical bar is therefore skipped when the horizontal one is shown and has a range,
        // and the other way round.
        if (!isShown(side.bar, area) || scrolls(area, side.across))
            continue;
        const QRect bar = within(side.bar, area);
        for (const QWidget *widget : placed(area)) {
            const QRect placedAt = within(widget, area);
            // With a vertical bar 12 wide at the right of an area 300 wide, the bar starts at 288.
            // A row 288 wide starting at 0 ends at 287 and passes, while one of 289 is reported.
            if (!placedAt.intersects(bar))
                continue;
            faults << LayoutFault{QStringLiteral("a widget runs under its scroll area's %1 scroll bar")
                                      .arg(QLatin1String(side.name)),
                                  LayoutFault::objectPath(widget), {},
                                  QStringLiteral("widget at %1,%2 %3 in the view, the scroll bar at %4,%5 %6")
                                      .arg(placedAt.x())
                                      .arg(placedAt.y())
                                      .arg(LayoutFault::size(placedAt.size()))
                                      .arg(bar.x())
                                      .arg(bar.y())
                                      .arg(LayoutFault::size(bar.size())),
                                  {}};
        }
    }
}

} // namespace

QList<LayoutFault> ScrollBarCover::find(QWidget *root)
{
    QList<LayoutFault> faults;
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget))
            check(area, faults);
    }
    return faults;
}
