/*
 * Finds out whether the keyboard is taken by trying to grab it and reading the result.
 */
#include "KeyboardGrab.h"

#include "X11Connection.h"

#include <X11/Xlib.h>

namespace KeyboardGrab {

std::optional<bool> heldByAnother(const QByteArray &displayName)
{
    X11Connection connection(displayName);
    if (!connection.isOpen())
        return std::nullopt;
    Display *display = connection.display();
    const int result = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime);
    if (result == GrabSuccess) {
        XUngrabKeyboard(display, CurrentTime);
        // XUngrabKeyboard only queues its request; XSync sends it and waits, so the keyboard is
        // free again and errors have arrived before hasFailed is read.
        XSync(display, False);
    }
    if (connection.hasFailed())
        return std::nullopt;
    // GrabFrozen: another client's grab holds the keyboard frozen.
    return result == AlreadyGrabbed || result == GrabFrozen;
}

} // namespace KeyboardGrab
