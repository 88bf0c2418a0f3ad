/*
 * Takes the window's borders and menu bar off the work area, caps what is left for the content,
 * then adds them back and centres the whole.
 */
#include "Shell/MainWindowPlacement.h"

#include <algorithm>

QSize MainWindowPlacement::firstContentSize(const QSize &space)
{
    return {std::min(space.width() - 40, 760), std::min(space.height() - 40, 1000)};
}

MainWindowPlacement MainWindowPlacement::first(const QRect &workArea, const QMargins &frameExtents, int menuHeight,
                                               const QSize &minimumContent)
{
    const QSize chrome(frameExtents.left() + frameExtents.right(),
                       frameExtents.top() + frameExtents.bottom() + menuHeight);
    // A 1366 × 768 area with 2 × 60 of chrome gives 760 × 668. The minimum is applied last, so it
    // wins on a small screen.
    const QSize content = firstContentSize(workArea.size() - chrome).expandedTo(minimumContent);
    const QSize outer = content + chrome;
    const QPoint topLeft(workArea.x() + std::max(0, (workArea.width() - outer.width()) / 2),
                         workArea.y() + std::max(0, (workArea.height() - outer.height()) / 2));
    MainWindowPlacement placement;
    placement.frame = QRect(topLeft, outer);
    placement.client = placement.frame.marginsRemoved(frameExtents);
    placement.content = content;
    return placement;
}
