#pragma once

#include <QByteArray>

#include <optional>

// Whether another program holds the keyboard of an X display, as every X11 screen locker does
// while it is shown: keys sent now would reach that program. Asks by a grab of its own on a
// connection of its own; a grab that succeeds is released at once, before anything else is
// read, so that no key of the user's is kept from its window. Blocking (one round trip, or more
// while the server is slow): run it off the main thread.
namespace KeyboardGrab {

// None when the display cannot be reached. An empty name means $DISPLAY.
std::optional<bool> heldByAnother(const QByteArray &displayName = {});

} // namespace KeyboardGrab
