/*
 * Asks the X server and the window manager about one of our windows and sends them requests, using
 * window properties and client messages. Reading and setting states goes over Qt's own X
 * connection, while the frame query opens a second one so that it can wait for an answer without
 * taking events from Qt's queue. Each public function first checks for an X11 display and a
 * window, and returns an empty result or does nothing without them.
 */
#include "Services/X11WindowState.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

namespace X11WindowState {

namespace {

Display *display()
{
    // Null before the application object exists and on platforms other than X11; the callers take
    // that as nothing to do.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<QMargins> readExtents(Display *dpy, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    std::optional<QMargins> extents;
    // The length 4 counts 32-bit units, so it asks for exactly the four extents.
    if (XGetWindowProperty(dpy, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
        != Success)
        return extents;
    if (type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands out 32-bit items as an array of long, 8 bytes each on 64-bit Linux, so
        // reading them as int would give wrong numbers. QMargins wants left, top, right, bottom:
        // the values 1, 2, 30, 4 become QMargins(1, 30, 2, 4).
        const auto *values = reinterpret_cast<const long *>(data); // left, right, top, bottom
        extents = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    // The buffer belongs to us even when the type or count did not fit, so it is freed outside the
    // test above.
    if (data)
        XFree(data);
    return extents;
}

// Looks for the property an EWMH window manager keeps on the root window. With no manager nobody
// would answer the frame request, and frameExtents would wait its whole time for nothing.
bool hasWindowManager(Display *dpy)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False),
                                          0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    return found;
}

// Waits for a change of the property on the window, or the deadline.
bool waitForProperty(Display *dpy, Window window, Atom property, const QDeadlineTimer &deadline)
{
    while (!deadline.hasExpired()) {
        // The events Xlib has already read are drained before polling: they no longer make the
        // socket readable, so poll could sleep while the awaited one sits in the queue.
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == property)
                return true;
        }
        // At least 1 ms, because a remainder that rounds down to 0 would make poll return at once
        // and the loop spin until the deadline.
        pollfd connection{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&connection, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return false;
}

} // namespace

std::optional<QMargins> frameExtents(QWidget *window, std::chrono::milliseconds wait)
{
    Display *shared = display();
    if (!shared || !window)
        return std::nullopt;
    // winId creates the native window if there is none yet, which is what lets this work before
    // the window is shown.
    const Window id = Window(window->winId());
    // The window must exist on the server before another connection names it.
    XSync(shared, False);
    Display *dpy = XOpenDisplay(DisplayString(shared));
    if (!dpy)
        return std::nullopt;
    const Atom property = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
    // Selected before the first read, so that a change arriving between that read and the wait is
    // queued and not missed. Event masks belong to a connection, so Qt's own selection on the
    // window stays as it was.
    XSelectInput(dpy, id, PropertyChangeMask);
    auto extents = readExtents(dpy, id, property);
    // Extents that are already there are used without a request.
    if (!extents && hasWindowManager(dpy)) {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.send_event = True;
        request.xclient.window = id;
        request.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
        request.xclient.format = 32;
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(dpy);
        if (waitForProperty(dpy, id, property, QDeadlineTimer(wait)))
            extents = readExtents(dpy, id, property);
    }
    // The paths after the connection opened all come through here; an early return above would
    // leak it.
    XCloseDisplay(dpy);
    if (!extents)
        return std::nullopt;
    // The server counts device pixels, Qt logical ones: at a ratio of 1.5, a title bar of 37
    // becomes 24.67 and is rounded to 25.
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(extents->left() / ratio), qRound(extents->top() / ratio), qRound(extents->right() / ratio),
                    qRound(extents->bottom() / ratio));
}

void set(QWidget *window, const QByteArrayList &states, bool on)
{
    Display *dpy = display();
    // One _NET_WM_STATE message has room for two states, so a longer list is refused whole and not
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
    // Sent to the root window with both substructure masks, since that is where a window manager
    // listens. The flush below pushes it out of Xlib's buffer without waiting for a reply, so read
    // may still show the old states right afterwards.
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
    // Reads up to 64 atoms, one per 32-bit unit.
    if (XGetWindowProperty(dpy, Window(window->winId()), property, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data) != Success)
        return names;
    if (type == XA_ATOM && format == 32) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char *name = XGetAtomName(dpy, atoms[i]);
            if (name) {
                // The name is copied before XFree releases Xlib's string.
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
