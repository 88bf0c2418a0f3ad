#pragma once

#include <QByteArrayList>
#include <QMargins>

#include <chrono>
#include <optional>

class QWidget;

// EWMH window states of our own top-level windows (_NET_WM_STATE), asked of the window manager
// by the client message the standard prescribes for a mapped window, and the frame the manager
// will put around a window. Nothing happens outside X11.
namespace X11WindowState {

// The title bar and borders the window manager will give the window (_NET_FRAME_EXTENTS), in
// logical pixels, asked for before the window is mapped (_NET_REQUEST_FRAME_EXTENTS). Waits for
// the answer on a connection of its own, at most `wait`: none when no manager answers by then.
std::optional<QMargins> frameExtents(QWidget *window,
                                     std::chrono::milliseconds wait = std::chrono::milliseconds(500));

void set(QWidget *window, const QByteArrayList &states, bool on);
// The states the window has now, read back from the X server (tests).
QByteArrayList read(QWidget *window);

} // namespace X11WindowState
