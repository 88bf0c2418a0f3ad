/*
 * Follows and changes the active window through root window properties that the window manager
 * keeps. A change wakes the socket notifier, readEvents drains the queue, and frontmost reads the
 * new window for the signal. Queries wait for replies on the same connection and may pull events
 * into Xlib's queue unseen, so the public calls end up scheduling readEvents through
 * readQueuedEventsLater. Windows can vanish at any moment, so requests about them run inside
 * withoutErrors. Without a display m_x stays null and the public methods check for that.
 */
#include "X11Workspace.h"

#include "Utils/Log.h"

#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>

namespace {

// Stands in for Xlib's default handler, which ends the process on an error such as BadWindow.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Runs an X request whose failure (a window that has gone) only means "no answer".
template<typename F>
auto withoutErrors(Display *display, F f)
{
    // X errors arrive late. This sync delivers those of earlier requests to the old handler, and
    // the one after f collects f's own before the old handler returns. Calls may nest, since each
    // restores the handler it found.
    XSync(display, False);
    auto previous = XSetErrorHandler(ignoreErrors);
    auto result = f();
    XSync(display, False);
    XSetErrorHandler(previous);
    return result;
}

} // namespace

struct X11Workspace::Connection
{
    Display *display = nullptr;
    Window root = 0;
    Atom activeWindow = 0;
    Atom wmPid = 0;
    Atom clientList = 0;

    // Reads a single 32-bit item. A missing property, another type or an empty value gives none.
    std::optional<unsigned long> cardinal(Window window, Atom property, Atom type)
    {
        return withoutErrors(display, [&]() -> std::optional<unsigned long> {
            Atom actualType = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char *data = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                   &count, &after, &data) != Success)
                return std::nullopt;
            std::optional<unsigned long> value;
            // Xlib hands out format 32 data as an array of long, even where long has 64 bits, so
            // it is read as unsigned long.
            if (data && count == 1 && format == 32)
                value = *reinterpret_cast<unsigned long *>(data);
            if (data)
                XFree(data);
            return value;
        });
    }
};

X11Workspace::X11Workspace()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qCWarning(logInsert) << "No X display: the active application is not known";
        return;
    }
    m_x = new Connection;
    m_x->display = display;
    m_x->root = DefaultRootWindow(display);
    m_x->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    m_x->wmPid = XInternAtom(display, "_NET_WM_PID", False);
    m_x->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    // The active window is a property of the root, so its changes are reported only after this
    // request.
    XSelectInput(display, m_x->root, PropertyChangeMask);
    XFlush(display);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
}

X11Workspace::~X11Workspace()
{
    if (m_x) {
        XCloseDisplay(m_x->display);
        delete m_x;
    }
}

void X11Workspace::readEvents()
{
    bool activeChanged = false;
    // Drains everything and remembers only that something changed: three quick switches lead to
    // one signal, with the window that is active now.
    while (XPending(m_x->display) > 0) {
        XEvent event;
        XNextEvent(m_x->display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == m_x->root
            && event.xproperty.atom == m_x->activeWindow)
            activeChanged = true;
    }
    if (activeChanged) {
        if (const auto application = frontmost())
            Q_EMIT applicationActivated(*application);
    }
}

// Gives an application in any case: a missing process id stays 0 and a missing class stays empty.
std::optional<RunningApplication> X11Workspace::applicationOf(unsigned long window)
{
    RunningApplication application;
    application.window = window;
    if (const auto pid = m_x->cardinal(window, m_x->wmPid, XA_CARDINAL))
        application.processId = qint64(*pid);
    XClassHint hint{nullptr, nullptr};
    const Status status = withoutErrors(m_x->display, [&] { return XGetClassHint(m_x->display, window, &hint); });
    if (status) {
        if (hint.res_class)
            application.windowClass = QString::fromLocal8Bit(hint.res_class);
        // Both strings belong to the caller after a success, including the name, which is not used
        // here.
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
    }
    return application;
}

std::optional<RunningApplication> X11Workspace::frontmost()
{
    if (!m_x)
        return std::nullopt;
    // Empty when the window manager does not set the property; 0 is its way to say that no window
    // is active.
    const auto window = m_x->cardinal(m_x->root, m_x->activeWindow, XA_WINDOW);
    readQueuedEventsLater();
    // The window manager may go on naming a window that has been destroyed (Openbox does, before
    // the first window opens and after the last one closes): no window is in front then.
    if (!window || *window == 0 || !exists(*window))
        return std::nullopt;
    return applicationOf(*window);
}

// The call is queued because readEvents itself calls frontmost: run directly, it would recurse and
// emit the signal from inside a query.
void X11Workspace::readQueuedEventsLater()
{
    // A reply read from the socket may have brought events with it into Xlib's queue, where the
    // socket notifier no longer sees them.
    if (XQLength(m_x->display) > 0)
        QMetaObject::invokeMethod(this, &X11Workspace::readEvents, Qt::QueuedConnection);
}

// Looks through at most 4096 entries of the client list from its end, and gives 0 when none has
// this process id.
unsigned long X11Workspace::windowOfProcess(qint64 processId)
{
    return withoutErrors(m_x->display, [&]() -> unsigned long {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(m_x->display, m_x->root, m_x->clientList, 0, 4096, False, XA_WINDOW,
                               &actualType, &format, &count, &after, &data) != Success || !data)
            return 0;
        unsigned long found = 0;
        const auto *windows = reinterpret_cast<unsigned long *>(data);
        // The newest client of that process, as the stacking list ends with it.
        for (unsigned long i = count; i-- > 0 && !found;) {
            const auto pid = m_x->cardinal(windows[i], m_x->wmPid, XA_CARDINAL);
            if (pid && qint64(*pid) == processId)
                found = windows[i];
        }
        XFree(data);
        return found;
    });
}

void X11Workspace::activate(const RunningApplication &application)
{
    if (!m_x)
        return;
    Window window = application.window;
    // The remembered window may have closed while its application lives on, so another window of
    // the same process takes its place.
    if ((window == 0 || !exists(window)) && application.processId > 0)
        window = windowOfProcess(application.processId);
    if (window == 0)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_x->activeWindow;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, which window managers always honour
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    // The request goes to the root window with the substructure masks, which is how it reaches the
    // window manager; the window itself would not act on it.
    XSendEvent(m_x->display, m_x->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_x->display);
    readQueuedEventsLater();
}

bool X11Workspace::isTerminated(const RunningApplication &application)
{
    // Signal 0 sends nothing and only tests for the process. Only ESRCH means it has ended; a
    // refusal for lack of permission proves that it exists.
    if (application.processId > 0)
        return ::kill(pid_t(application.processId), 0) != 0 && errno == ESRCH;
    // With neither a process id nor a window that can be asked about, the application counts as
    // ended.
    if (!m_x || application.window == 0)
        return true;
    const bool found = exists(application.window);
    readQueuedEventsLater();
    return !found;
}

bool X11Workspace::exists(unsigned long window)
{
    return withoutErrors(m_x->display, [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_x->display, window, &attributes) != 0;
    });
}
