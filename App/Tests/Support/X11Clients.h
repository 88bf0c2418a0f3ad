#pragma once

#include <QStringList>

// The windows the window manager manages (its _NET_CLIENT_LIST), as the tests look at them.
namespace X11Clients {

// The titles of the managed windows of a process; empty when it has none on screen.
QStringList windowTitles(qint64 pid);

} // namespace X11Clients
