/*
 * Collects the titles of one process's windows by reading properties from the X server, and gives
 * an empty list when the application does not run on X11.
 */
#include "X11Clients.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace X11Clients {

QStringList windowTitles(qint64 pid)
{
    QStringList titles;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return titles;
    // Returns memory that the caller must release with XFree, or null on failure. The length 1024
    // counts 32-bit units, so a title is cut at 4096 bytes.
    const auto property = [&](Window window, const char *name, Atom type, unsigned long &count) -> unsigned char * {
        Atom actual = None;
        int format = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual,
                               &format, &count, &remaining, &data) != Success)
            return nullptr;
        return data;
    };
    unsigned long count = 0;
    unsigned char *list = property(DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW, count);
    const auto *windows = reinterpret_cast<const Window *>(list);
    for (unsigned long i = 0; list && i < count; ++i) {
        unsigned long n = 0;
        unsigned char *owner = property(windows[i], "_NET_WM_PID", XA_CARDINAL, n);
        // Xlib hands 32-bit items over as longs, hence the cast, and n == 1 keeps an empty
        // property from being read.
        const bool ours = owner && n == 1 && qint64(*reinterpret_cast<const unsigned long *>(owner)) == pid;
        if (owner)
            XFree(owner);
        if (!ours)
            continue;
        unsigned char *name = property(windows[i], "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), n);
        // A window without a title still adds an empty string, so the count stays right.
        titles << (name ? QString::fromUtf8(reinterpret_cast<const char *>(name), int(n)) : QString());
        if (name)
            XFree(name);
    }
    if (list)
        XFree(list);
    return titles;
}

} // namespace X11Clients
