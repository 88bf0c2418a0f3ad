#pragma once

class QScreen;

// The screen that holds the mouse pointer.
namespace PointerScreen {

// The first screen whose frame, grown by one point on every side, contains the pointer;
// else the primary screen (with several X screens: the first of the pointer's X screen);
// none without screens.
QScreen *current();

} // namespace PointerScreen
