#pragma once

#include <QByteArrayList>

class QWidget;

// EWMH window states of our own top-level windows (_NET_WM_STATE), asked of the window manager
// by the client message the standard prescribes for a mapped window. Nothing happens outside X11.
namespace X11WindowState {

void set(QWidget *window, const QByteArrayList &states, bool on);
// The states the window has now, read back from the X server (tests).
QByteArrayList read(QWidget *window);

} // namespace X11WindowState
