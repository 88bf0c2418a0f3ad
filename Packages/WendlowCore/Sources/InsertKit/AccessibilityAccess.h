#pragma once

// The trust check of this desktop: typing into other applications and reading their focused
// field need an X11 display with the XInput2 and XTEST extensions, and the accessibility bus
// switched on (org.a11y.Status IsEnabled).
class AccessibilityAccess
{
public:
    static bool isTrusted();

    static bool hasX11Input();     // X11 with XInput2 and XTEST; read once per process
    static bool isBusEnabled();    // IsEnabled of org.a11y.Status; false when it cannot be read
    static bool setBusEnabled(bool enabled);  // true when the bus took the value
};
