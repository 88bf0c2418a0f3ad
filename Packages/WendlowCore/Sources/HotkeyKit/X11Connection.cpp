#include "X11Connection.h"

#include <QMutex>
#include <QSet>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

// Xlib keeps one process-wide handler for broken connections and one for protocol errors; the
// toolkit's (or Xlib's own) end the process. Ours answer for our connections and pass every
// other one on. They are installed with the first connection, after the toolkit's own.
XIOErrorHandler previousIoHandler = nullptr;
XErrorHandler previousErrorHandler = nullptr;
bool handlersInstalled = false;

QMutex mutex;
QSet<Display *> displays;

bool isOwn(Display *display)
{
    QMutexLocker lock(&mutex);
    return displays.contains(display);
}

// A request of ours that failed (a device that went away meanwhile) changes nothing here.
int protocolError(Display *display, XErrorEvent *error)
{
    if (isOwn(display))
        return 0;
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

} // namespace

X11Connection::X11Connection(const QByteArray &displayName)
{
    {
        QMutexLocker lock(&mutex);
        if (!handlersInstalled) {
            previousIoHandler = XSetIOErrorHandler(&X11Connection::ioError);
            previousErrorHandler = XSetErrorHandler(&protocolError);
            handlersInstalled = true;
        }
    }
    m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display)
        return;
    {
        QMutexLocker lock(&mutex);
        displays.insert(m_display);
    }
    XSetIOErrorExitHandler(m_display, &X11Connection::ioErrorExit, this);
}

X11Connection::~X11Connection()
{
    if (!m_display)
        return;
    // After a broken connection Xlib skips its final round trip; either way this is safe.
    XCloseDisplay(m_display);
    QMutexLocker lock(&mutex);
    displays.remove(m_display);
}

int X11Connection::fileDescriptor() const
{
    return m_display ? ConnectionNumber(m_display) : -1;
}

std::optional<int> X11Connection::xinputOpcode() const
{
    if (!m_display)
        return std::nullopt;
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error))
        return std::nullopt;
    int major = 2, minor = 2;
    if (XIQueryVersion(m_display, &major, &minor) != Success || m_failed)
        return std::nullopt;
    if (major < 2 || (major == 2 && minor < 2))
        return std::nullopt;
    return opcode;
}

int X11Connection::ioError(Display *display)
{
    if (isOwn(display))
        return 0;
    return previousIoHandler ? previousIoHandler(display) : 0;
}

void X11Connection::ioErrorExit(Display *, void *connection)
{
    // Returning here keeps the process alive; the connection is unusable from now on.
    static_cast<X11Connection *>(connection)->m_failed = true;
}
