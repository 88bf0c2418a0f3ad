/*
 * Changes and reads a window's _NET_WM_STATE through Xlib. A change is only a request that the
 * window manager acts on in its own time, so a read() straight after set() may still give the old
 * states. Without an X11 display or a window, set() does nothing and read() gives an empty list.
 */
#include "Shell/X11WindowState.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace X11WindowState {

namespace {

Display *display()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

void set(QWidget *window, const QByteArrayList &states, bool on)
{
    Display *dpy = display();
    // One message carries at most two states, so a longer list is refused whole instead of being
    // cut short.
    if (!dpy || !window || states.isEmpty() || states.size() > 2)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.window = Window(window->winId());
    event.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = long(XInternAtom(dpy, states.at(0).constData(), False));
    event.xclient.data.l[2] = states.size() > 1 ? long(XInternAtom(dpy, states.at(1).constData(), False)) : 0;
    event.xclient.data.l[3] = 1;  // a normal application asks
    // Sent to the root window with these masks because that is where a window manager listens for
    // such requests.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
}

QByteArrayList read(QWidget *window)
{
    QByteArrayList names;
    Display *dpy = display();
    if (!dpy || !window)
        return names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(dpy, "_NET_WM_STATE", False);
    if (XGetWindowProperty(dpy, Window(window->winId()), property, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) != Success)
        return names;
    if (type == XA_ATOM && format == 32) {
        // Xlib hands over format 32 data as an array of longs, 8 bytes each on 64-bit Linux, which
        // is also the size of Atom.
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(dpy, atoms[i]);
            if (name) {
                names << QByteArray(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
    return names;
}

} // namespace X11WindowState
