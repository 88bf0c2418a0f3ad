#include "X11Connection.h"

#include <QSet>

#include <X11/Xlib.h>

namespace {

// Xlib keeps one process-wide handler for broken connections; the toolkit's (or Xlib's own)
// ends the process. Ours answers for our connections and passes every other one on.
XIOErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

QSet<Display *> &ownConnections()
{
    static QSet<Display *> displays;
    return displays;
}

} // namespace

X11Connection::X11Connection(const QByteArray &displayName)
{
    if (!handlerInstalled) {
        previousHandler = XSetIOErrorHandler(&X11Connection::ioError);
        handlerInstalled = true;
    }
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display)
        return;
    ownConnections().insert(m_display);
    XSetIOErrorExitHandler(m_display, &X11Connection::ioErrorExit, this);
}

X11Connection::~X11Connection()
{
    if (!m_display)
        return;
    // After a broken connection Xlib skips its final round trip; either way this is safe.
    XCloseDisplay(m_display);
    ownConnections().remove(m_display);
}

int X11Connection::fileDescriptor() const
{
    return m_display ? ConnectionNumber(m_display) : -1;
}

int X11Connection::ioError(Display *display)
{
    if (ownConnections().contains(display))
        return 0;
    return previousHandler ? previousHandler(display) : 0;
}

void X11Connection::ioErrorExit(Display *, void *connection)
{
    // Returning here keeps the process alive; the connection is unusable from now on.
    static_cast<X11Connection *>(connection)->m_failed = true;
}
