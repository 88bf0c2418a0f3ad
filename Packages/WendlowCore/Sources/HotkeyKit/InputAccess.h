#pragma once

#include <QByteArray>

// What "accessibility granted" means for the hotkey on this desktop: the X display offers
// XInput 2.2 (the listener's raw events) and XTEST (typing the text).
namespace InputAccess {

// An empty name means $DISPLAY. Opens and closes a connection of its own.
bool isGranted(const QByteArray &displayName = {});

} // namespace InputAccess
