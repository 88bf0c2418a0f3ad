/*
 * Checks where a window stands on the desktop and returns what it finds as LayoutFault entries, an
 * empty list meaning that nothing was found to report. Both checks read the window manager's data
 * through one DesktopWindows, which desktop() creates on first use and keeps for the rest of the
 * run. The first compares rectangles once, while the second polls until its condition holds or the
 * time is up.
 */
#include "WindowPlacement.h"

#include "DesktopWindows.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// What the window manager of the application's display publishes.
const DesktopWindows &desktop()
{
    static const DesktopWindows windows;
    return windows;
}

// The work area of the current desktop; the primary screen's available geometry without one.
QRect workArea()
{
    if (const std::optional<QRect> area = desktop().workArea())
        return *area;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QString rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QList<LayoutFault> WindowPlacement::outsideWorkArea(QWidget *window)
{
    if (!window || !window->isVisible())
        return {};
    const QRect area = workArea();
    const QRect frame = window->frameGeometry();
    // An empty work area means there is nothing to measure against, so it yields no fault.
    if (area.isEmpty() || area.contains(frame))
        return {};
    return {LayoutFault{QStringLiteral("a window reaches outside the work area"), LayoutFault::objectPath(window),
                        window->windowTitle(),
                        QStringLiteral("frame %1, work area %2").arg(rect(frame), rect(area)), {}}};
}

QList<LayoutFault> WindowPlacement::sheetBehind(QWidget *sheet, QWidget *parent)
{
    if (!sheet || !parent)
        return {};
    const unsigned long sheetId = sheet->winId();
    const unsigned long parentId = parent->winId();
    // indexOf gives -1 for a window that is not listed. An unlisted sheet can never pass the
    // comparison, but an unlisted parent would let a sheet at 0 pass as 0 > -1, hence the contains
    // test.
    const auto fine = [&] {
        const QList<unsigned long> order = desktop().stacking();
        return order.indexOf(sheetId) > order.indexOf(parentId) && order.contains(parentId)
            && desktop().activeWindow() == sheetId;
    };
    const QDeadlineTimer deadline(5000);
    // The limit is 5000 ms, and handling events in between lets the application answer the window
    // manager.
    while (!fine() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (fine())
        return {};
    // Read afresh for the message, in which position -1 means not listed.
    const QList<unsigned long> order = desktop().stacking();
    const quint64 active = desktop().activeWindow();
    return {LayoutFault{QStringLiteral("a sheet is not in front of its window with the focus"),
                        LayoutFault::objectPath(sheet), sheet->windowTitle(),
                        QStringLiteral("stacking position %1 (its window %2) of %3, active window %4")
                            .arg(order.indexOf(sheetId))
                            .arg(order.indexOf(parentId))
                            .arg(order.size())
                            .arg(active == sheetId    ? QStringLiteral("the sheet")
                                 : active == parentId ? QStringLiteral("its window")
                                                      : QStringLiteral("0x%1").arg(active, 0, 16)),
                        {}}};
}
