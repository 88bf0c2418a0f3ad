/*
 * Locks the keyboard through a connection of its own, so its grab competes with those of other X
 * clients. lock() shows the window and retries the grab for up to 20 seconds; unlock() releases it
 * and destroys the window, so a later lock() creates a new one. Without a display, lock() returns
 * false and the other calls do no X work.
 */
#include "KeyboardLocker.h"

#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

KeyboardLocker::KeyboardLocker(const QByteArray &displayName)
    : m_display(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData()))
{
}

KeyboardLocker::~KeyboardLocker()
{
    if (!m_display)
        return;
    unlock();
    XCloseDisplay(m_display);
}

bool KeyboardLocker::lock()
{
    if (!m_display)
        return false;
    const int screen = DefaultScreen(m_display);
    if (!m_window) {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from intervening, so the window is mapped directly over the
        // screen.
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | StructureNotifyMask;
        m_window = XCreateWindow(m_display, RootWindow(m_display, screen), 0, 0, DisplayWidth(m_display, screen),
                                 DisplayHeight(m_display, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWEventMask, &attributes);
    }
    XMapRaised(m_display, m_window);
    // The server must have handled the mapping first: a grab on a window that is not viewable
    // fails.
    XSync(m_display, False);
    // As lockers do: the grab is asked again until whoever holds the keyboard lets it go.
    return QTest::qWaitFor(
        [this] {
            const int keyboard =
                XGrabKeyboard(m_display, m_window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            // Its result is not checked; the keyboard alone decides success.
            XGrabPointer(m_display, m_window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime);
            XSync(m_display, False);
            return keyboard == GrabSuccess;
        },
        20000);
}

void KeyboardLocker::unlock()
{
    if (!m_display || !m_window)
        return;
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabPointer(m_display, CurrentTime);
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
    m_window = 0;
}

QStringList KeyboardLocker::keysReceived()
{
    if (!m_display)
        return m_keys;
    // Reads only what has already arrived, so it never blocks.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type != KeyPress)
            continue;
        // Index 0 ignores Shift, so Shift+V gives "v".
        const KeySym symbol = XLookupKeysym(&event.xkey, 0);
        if (const char *name = XKeysymToString(symbol))
            m_keys << QString::fromLatin1(name);
    }
    return m_keys;
}
