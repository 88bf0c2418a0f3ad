#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QScreen>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

Display *display()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// The CARDINAL or WINDOW items of a property of the root window.
QList<quint64> rootProperty(const char *name, Atom type)
{
    QList<quint64> values;
    Display *x = display();
    if (!x)
        return values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, name, False), 0, 4096, False, type, &actual,
                           &format, &count, &after, &data) == Success
        && data) {
        if (format == 32) {
            const auto *items = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                values << quint64(items[i]);
        }
        XFree(data);
    }
    return values;
}

QString rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QRect WindowPlacement::workArea()
{
    const QList<quint64> area = rootProperty("_NET_WORKAREA", XA_CARDINAL);
    const QList<quint64> current = rootProperty("_NET_CURRENT_DESKTOP", XA_CARDINAL);
    const qsizetype desktop = current.isEmpty() ? 0 : qsizetype(current.first());
    if (area.size() >= (desktop + 1) * 4)
        return QRect(int(area[desktop * 4]), int(area[desktop * 4 + 1]), int(area[desktop * 4 + 2]),
                     int(area[desktop * 4 + 3]));
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QList<quint64> WindowPlacement::stacking()
{
    return rootProperty("_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

quint64 WindowPlacement::activeWindow()
{
    const QList<quint64> active = rootProperty("_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.isEmpty() ? 0 : active.first();
}

QList<LayoutFault> WindowPlacement::outsideWorkArea(QWidget *window)
{
    if (!window || !window->isVisible())
        return {};
    const QRect area = workArea();
    const QRect frame = window->frameGeometry();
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
    const quint64 sheetId = sheet->winId();
    const quint64 parentId = parent->winId();
    const auto fine = [&] {
        const QList<quint64> order = stacking();
        return order.indexOf(sheetId) > order.indexOf(parentId) && order.contains(parentId)
            && activeWindow() == sheetId;
    };
    const QDeadlineTimer deadline(5000);
    while (!fine() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (fine())
        return {};
    const QList<quint64> order = stacking();
    const quint64 active = activeWindow();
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
