/*
 * Reads window manager properties from the root window and from client windows over an Xlib
 * connection that lives as long as the object. Numeric and atom properties go through cardinals(),
 * which gives an empty list when there is no connection, the request fails or the items are not 32
 * bits wide; callers turn an empty or short list into 0, false or no value. Nothing is cached, so
 * two calls in a row can see different states of the desktop.
 */
#include "DesktopWindows.h"

#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// XOpenDisplay takes null to mean $DISPLAY. A failed open leaves m_display null, which the methods
// check themselves or through cardinals().
DesktopWindows::DesktopWindows(const QByteArray &displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()))
{
}

DesktopWindows::~DesktopWindows()
{
    if (m_display)
        XCloseDisplay(m_display);
}

QList<unsigned long> DesktopWindows::cardinals(unsigned long window, const char *property, unsigned long type) const
{
    QList<unsigned long> values;
    if (!m_display)
        return values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so up to 4096 items are read. If the property has another
    // type than the one asked for, the server returns no items and the list stays empty.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 4096, False, type, &actual,
                           &format, &count, &remaining, &data) != Success)
        return values;
    if (data && format == 32) {
        // Xlib hands out format 32 data as an array of long, even where a long has 64 bits, so the
        // items must be stepped through as unsigned long and not as 32-bit integers.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            values << items[i];
    }
    // The buffer belongs to the caller whatever its format, so it is freed outside the branch that
    // reads it.
    if (data)
        XFree(data);
    return values;
}

bool DesktopWindows::hasWindowManager() const
{
    return m_display && !cardinals(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty();
}

QList<unsigned long> DesktopWindows::stacking() const
{
    if (!m_display)
        return {};
    return cardinals(DefaultRootWindow(m_display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

QList<unsigned long> DesktopWindows::clientsOf(qint64 pid) const
{
    QList<unsigned long> windows;
    for (const unsigned long window : stacking()) {
        const QList<unsigned long> owner = cardinals(window, "_NET_WM_PID", XA_CARDINAL);
        // A window that does not publish its process has an empty list here and is left out,
        // instead of matching a pid of 0.
        if (owner.size() == 1 && qint64(owner.first()) == pid)
            windows << window;
    }
    return windows;
}

unsigned long DesktopWindows::activeWindow() const
{
    if (!m_display)
        return 0;
    return cardinals(DefaultRootWindow(m_display), "_NET_ACTIVE_WINDOW", XA_WINDOW).value(0, 0);
}

unsigned long DesktopWindows::transientFor(unsigned long window) const
{
    Window parent = 0;
    if (!m_display || !XGetTransientForHint(m_display, window, &parent))
        return 0;
    return parent;
}

QString DesktopWindows::title(unsigned long window) const
{
    QString result;
    if (!m_display)
        return result;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    // The length of 1024 units allows 4096 bytes of title. For this 8-bit property `count` is in
    // bytes, which is what fromUtf8 needs.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(m_display, "UTF8_STRING", False), &actual, &format, &count, &remaining,
                           &data) == Success
        && data) {
        result = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
        XFree(data);
    }
    return result;
}

std::optional<QRect> DesktopWindows::workArea() const
{
    if (!m_display)
        return std::nullopt;
    const Window root = DefaultRootWindow(m_display);
    const QList<unsigned long> areas = cardinals(root, "_NET_WORKAREA", XA_CARDINAL);
    // The property holds four numbers for each desktop, and desktop 0 is taken when the current
    // one is not published. For desktop 1 at least 8 numbers are needed, and items 4 to 7 are its
    // x, y, width and height.
    const int desktop = int(cardinals(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL).value(0, 0));
    if (areas.size() < 4 * (desktop + 1))
        return std::nullopt;
    const auto at = [&](int i) { return int(areas.at(4 * desktop + i)); };
    return QRect(at(0), at(1), at(2), at(3));
}

QRect DesktopWindows::screen() const
{
    if (!m_display)
        return {};
    return QRect(0, 0, DisplayWidth(m_display, DefaultScreen(m_display)),
                 DisplayHeight(m_display, DefaultScreen(m_display)));
}

std::optional<QMargins> DesktopWindows::frameExtents(unsigned long window) const
{
    const QList<unsigned long> extents = cardinals(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4)
        return std::nullopt;
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom,
    // hence the order 0, 2, 1, 3. Extents of 1, 1, 24, 1 give a top margin of 24.
    return QMargins(int(extents.at(0)), int(extents.at(2)), int(extents.at(1)), int(extents.at(3)));
}

QRect DesktopWindows::clientGeometry(unsigned long window) const
{
    if (!m_display)
        return {};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent window, which is often the
    // manager's frame, so the window's own origin is translated to the root instead.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

std::optional<QRect> DesktopWindows::frame(unsigned long window) const
{
    const auto extents = frameExtents(window);
    if (!extents)
        return std::nullopt;
    // A client of 400 by 300 at 101,124 with margins of 1 and a top of 24 has a frame of 402 by
    // 325 at 100,100.
    return clientGeometry(window).marginsAdded(*extents);
}

QList<QByteArray> DesktopWindows::atomNames(unsigned long window, const char *property) const
{
    QList<QByteArray> names;
    for (const unsigned long atom : cardinals(window, property, XA_ATOM)) {
        char *name = XGetAtomName(m_display, atom);
        names << QByteArray(name ? name : "");
        if (name)
            XFree(name);
    }
    return names;
}

std::optional<FrameOffers> DesktopWindows::frameOffers(unsigned long window) const
{
    const QList<QByteArray> allowed = atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
    // This also covers a missing connection: the list is then empty and the Xlib call further down
    // is not reached.
    if (allowed.isEmpty())
        return std::nullopt;
    FrameOffers offers;
    // The prefix "_NET_WM_WINDOW_TYPE_" is 20 characters long, so "_NET_WM_WINDOW_TYPE_DIALOG"
    // becomes "dialog". A window without a type gives an empty one.
    offers.type = atomNames(window, "_NET_WM_WINDOW_TYPE").value(0).mid(20).toLower();

    // Flags, functions, decorations: with the "all" bit set, the other bits name what is left out.
    const QList<unsigned long> motif = cardinals(window, "_MOTIF_WM_HINTS", AnyPropertyType);
    // Without hints, or when the flag says that the field is not set, the button counts as
    // offered. For bit 8, a field of 9 (1 + 8) means everything but this one and gives false,
    // while 8 alone gives true.
    const auto offered = [&motif](int field, unsigned long flag, unsigned long bit) {
        if (motif.size() < 3 || !(motif.at(0) & flag))
            return true;
        const unsigned long bits = motif.at(field);
        return (bits & 1) ? !(bits & bit) : bool(bits & bit);
    };
    constexpr unsigned long functions = 1, decorations = 2;
    offers.minimiseButton = offered(1, functions, 8) && offered(2, decorations, 32);
    offers.maximiseButton = offered(1, functions, 16) && offered(2, decorations, 64);

    XSizeHints hints{};
    long supplied = 0;
    // Both limits must be supplied, otherwise oneSize keeps its default of false.
    if (XGetWMNormalHints(m_display, window, &hints, &supplied) && (hints.flags & PMinSize) && (hints.flags & PMaxSize))
        offers.oneSize = hints.min_width == hints.max_width && hints.min_height == hints.max_height;

    offers.maximiseAllowed = allowed.contains("_NET_WM_ACTION_MAXIMIZE_HORZ") || allowed.contains("_NET_WM_ACTION_MAXIMIZE_VERT");
    offers.resizeAllowed = allowed.contains("_NET_WM_ACTION_RESIZE");
    return offers;
}

char *QTest::toString(const FrameOffers &offers)
{
    const auto yes = [](bool on) { return on ? "yes" : "no"; };
    // QTest releases the returned text with delete[], so it has to come from qstrdup.
    return qstrdup(QByteArray("type ") + offers.type + ", minimise button " + yes(offers.minimiseButton)
                   + ", maximise button " + yes(offers.maximiseButton) + ", one size " + yes(offers.oneSize)
                   + "; allowed: maximise " + yes(offers.maximiseAllowed) + ", resize "
                   + yes(offers.resizeAllowed));
}
