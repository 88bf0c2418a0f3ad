/*
 * Runs an X server with openbox on it and creates windows there through plain Xlib. start() comes
 * first, since m_windows, whose connection the other methods use, is null until then. addPanel()
 * and openWindow() send their requests and then poll what the window manager publishes, because it
 * acts in its own time. Their windows are kept in m_ownWindows and destroyed before that
 * connection is given up.
 */
#include "PrivateDesktop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Tries the check about every 10 ms and runs Qt events in between, which keeps the state of a
// QProcess current. The check is made once more at the deadline, so a condition that came true
// during the last pause still counts.
bool waitUntil(const std::function<bool()> &check, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!check()) {
        if (deadline.hasExpired())
            return check();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

PrivateDesktop::PrivateDesktop(QSize screen)
    : m_size(screen), m_server({QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())})
{
}

PrivateDesktop::~PrivateDesktop()
{
    if (m_windows && m_windows->display()) {
        for (const unsigned long panel : std::as_const(m_ownWindows))
            XDestroyWindow(m_windows->display(), panel);
        XFlush(m_windows->display());
    }
    // The connection goes while the server still runs: by default Xlib ends the whole process when
    // a server disappears under an open connection.
    m_windows.reset();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(10000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(10000);
        }
    }
}

QProcessEnvironment PrivateDesktop::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displayName()));
    // A program that finds this variable may choose Wayland and open its windows on the
    // surrounding desktop instead.
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

bool PrivateDesktop::start()
{
    if (!m_server.start())
        return false;
    m_windows = std::make_unique<DesktopWindows>(displayName());
    if (!m_windows->isOpen())
        return false;
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    // The option keeps openbox from connecting to a session manager.
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager.waitForStarted(10000))
        return false;
    // A started process does not manage windows yet. The work area must be published too, because
    // addPanel() measures its effect against it.
    if (!waitUntil([this] {
            return m_windowManager.state() == QProcess::Running && m_windows->hasWindowManager()
                && m_windows->workArea().has_value();
        }))
        return false;
    return waitForWindowManagerReady();
}

// openbox announces itself before its start-up is done and drops the map requests that came
// meanwhile: a probe window is mapped again until it is managed.
bool PrivateDesktop::waitForWindowManagerReady()
{
    Display *dpy = m_windows->display();
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    // A default QDeadlineTimer has already expired, so the first check maps the probe at once and
    // later ones repeat that every 200 ms.
    QDeadlineTimer nextMap;
    const bool managed = waitUntil([&] {
        if (nextMap.hasExpired()) {
            XMapWindow(dpy, probe);
            XFlush(dpy);
            nextMap.setRemainingTime(200);
        }
        return m_windows->stacking().contains(probe);
    });
    XDestroyWindow(dpy, probe);
    XFlush(dpy);
    // Waiting for the probe to leave the stacking list keeps it out of what the caller reads next.
    return managed && waitUntil([&] { return !m_windows->stacking().contains(probe); });
}

bool PrivateDesktop::addPanel(Qt::Edge edge, int thickness)
{
    Display *dpy = m_windows ? m_windows->display() : nullptr;
    if (!dpy || (edge != Qt::TopEdge && edge != Qt::BottomEdge))
        return false;
    // The baseline for the wait below. On a screen 768 tall with nothing reserved, a top panel of
    // 30 must move the area's top from 0 to 30, and a bottom one its bottom from 767 to 737.
    const auto before = m_windows->workArea();
    if (!before)
        return false;
    const bool top = edge == Qt::TopEdge;
    const int y = top ? 0 : m_size.height() - thickness;
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
    const Window panel = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, y, unsigned(m_size.width()), unsigned(thickness),
                                       0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    // The type and the struts are set before the window is mapped, so they are in place when the
    // window manager takes it on.
    const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&type), 1);
    // left, right, top, bottom, then the start and end of each along its edge.
    long strut[12] = {};
    // On a screen 1024 wide, a top panel of 30 sets entry 2 to 30 and entries 8 and 9 to 0 and
    // 1023. A bottom panel uses entries 3, 10 and 11.
    strut[top ? 2 : 3] = thickness;
    strut[top ? 8 : 10] = 0;
    strut[top ? 9 : 11] = m_size.width() - 1;
    // Xlib takes data of format 32 as an array of long, even where a long has 64 bits, hence the
    // type of the array.
    XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(strut), 12);
    // The older property holds just the first four values, for a window manager that does not read
    // the partial one.
    XChangeProperty(dpy, panel, XInternAtom(dpy, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(strut), 4);
    XMapWindow(dpy, panel);
    XFlush(dpy);
    m_ownWindows << panel;
    const bool left = waitUntil([&] {
        const auto area = m_windows->workArea();
        return area && (top ? area->top() >= before->top() + thickness
                            : area->bottom() <= before->bottom() - thickness);
    });
    if (!left) {
        const QRect area = m_windows->workArea().value_or(QRect());
        qWarning("The work area stays %d,%d %dx%d beside a panel", area.x(), area.y(), area.width(), area.height());
    }
    return left;
}

unsigned long PrivateDesktop::openWindow()
{
    Display *dpy = m_windows ? m_windows->display() : nullptr;
    if (!dpy)
        return 0;
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 40, 40, 300, 200, 0, 0,
                                              WhitePixel(dpy, DefaultScreen(dpy)));
    XMapWindow(dpy, window);
    XFlush(dpy);
    // Noted before the waits, so the window is destroyed with this object even if it never gets
    // the focus.
    m_ownWindows << window;
    // The request below is addressed to the window manager, which must know the window before it
    // can activate it.
    if (!waitUntil([&] { return m_windows->stacking().contains(window); }))
        return 0;
    // Asked as a pager asks, which the window manager grants without looking at the time.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    // The event goes to the root window with these two masks because that is how a request reaches
    // the window manager.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
    return waitUntil([&] { return m_windows->activeWindow() == window; }) ? window : 0;
}
