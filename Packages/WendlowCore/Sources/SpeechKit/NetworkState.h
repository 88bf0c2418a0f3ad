#pragma once

#include <QUrl>

// Whether the computer is offline: no network interface other than loopback is up and running
// with an address. Addresses on this machine itself never count as offline.
namespace NetworkState {

bool isOffline();
bool isOfflineFor(const QUrl &address);
// The address names this machine itself: "localhost" or a loopback address.
bool isLoopback(const QUrl &address);

} // namespace NetworkState
