#pragma once

#include <QFuture>

#include <functional>
#include <optional>

// The trust check of this desktop: typing into other applications and reading their focused
// field need an X11 display with the XInput2 and XTEST extensions, and the accessibility bus
// switched on (org.a11y.Status IsEnabled).
//
// isTrusted() may wait up to a second on a hung bus: the main thread asks trusted() instead.
class AccessibilityAccess
{
public:
    static bool isTrusted();

    // A reading kept current off the main thread (the application's permission probe), called on
    // the caller's thread and answered at once. Without one, or while it has no answer yet,
    // trusted() asks isTrusted() on a worker thread.
    static void setReading(std::function<std::optional<bool>()> reading);
    // Whether this process may type and read focused fields, never blocking the caller.
    static QFuture<bool> trusted();

    static bool hasX11Input();     // X11 with XInput2 and XTEST; read once per process
    static bool isBusEnabled();    // IsEnabled of org.a11y.Status; false when it cannot be read
    static bool setBusEnabled(bool enabled);  // true when the bus took the value
};
