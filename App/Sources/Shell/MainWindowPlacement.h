#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window's first frame goes on a screen with nothing saved. The whole frame, the
// window manager's title bar and borders and the menu bar included, is sized from the work area
// (the screen less its panels) and centred in it; the content never gets smaller than the main
// view allows, and a frame larger than the work area keeps its top-left corner inside it.
struct MainWindowPlacement
{
    QRect frame;  // the outer frame, title bar and borders included
    QRect client; // the window's own area: menu bar and content
    QSize content;

    // 40 points inside the space, at most 760 × 1000.
    static QSize firstContentSize(const QSize &space);
    static MainWindowPlacement first(const QRect &workArea, const QMargins &frameExtents, int menuHeight,
                                     const QSize &minimumContent);
};
