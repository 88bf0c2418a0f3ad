#include "Surfaces/PointerScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include <X11/Xlib.h>

namespace PointerScreen {

namespace {

// With several X screens, each with its own root and coordinates, Qt's pointer position is
// relative to whichever root holds the pointer: the screens to search are then those of that
// X screen. Qt lists the screens of each X screen together, the default X screen's first and
// then the others in order.
QList<QScreen *> screensUnderPointerRoot(const QList<QScreen *> &screens)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display || ScreenCount(display) < 2)
        return screens;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    QList<int> order{DefaultScreen(display)};
    for (int number = 0; number < ScreenCount(display); ++number)
        if (number != DefaultScreen(display))
            order << number;
    int pointerScreen = DefaultScreen(display);
    for (int number = 0; number < ScreenCount(display); ++number)
        if (RootWindow(display, number) == root)
            pointerScreen = number;
    QList<QList<QScreen *>> groups;
    for (QScreen *screen : screens) {
        const bool known = std::any_of(groups.cbegin(), groups.cend(),
                                       [screen](const QList<QScreen *> &group) { return group.contains(screen); });
        if (!known)
            groups << screen->virtualSiblings();
    }
    const qsizetype index = order.indexOf(pointerScreen);
    if (index < 0 || index >= groups.size() || groups.size() != ScreenCount(display))
        return screens;
    return groups.at(index);
}

} // namespace

QScreen *current()
{
    const QList<QScreen *> screens = screensUnderPointerRoot(QGuiApplication::screens());
    const QPoint pointer = QCursor::pos();
    for (QScreen *screen : screens) {
        if (screen->geometry().adjusted(-1, -1, 1, 1).contains(pointer))
            return screen;
    }
    return screens.isEmpty() ? QGuiApplication::primaryScreen() : screens.first();
}

} // namespace PointerScreen
