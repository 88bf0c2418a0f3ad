#pragma once

#include <QProcessEnvironment>
#include <QString>

// A Wayland session, where Wendlow runs under XWayland: its hotkey listener and its typing then
// reach only the programs that run on X11 too. Read from the session's environment
// (XDG_SESSION_TYPE "wayland", or WAYLAND_DISPLAY set), worded once for setup and Home.
namespace WaylandSession {

bool detected(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

QString title();
// What the limit is and what to do about it.
QString explanation();

// Logs the limit the first time it is called in a Wayland session; later calls log nothing.
void logOnce(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

} // namespace WaylandSession
