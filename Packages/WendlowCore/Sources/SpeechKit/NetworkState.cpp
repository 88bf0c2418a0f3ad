/*
 * Judges from the local interface list alone whether a network could be in reach. Nothing is sent,
 * so a connected network without internet access still counts as online.
 */
#include "NetworkState.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace NetworkState {

bool isOffline()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (!entry.ip().isNull() && !entry.ip().isLoopback())
                return false;
        }
    }
    return true;
}

bool isOfflineFor(const QUrl &address)
{
    // Loopback is tested first, which spares local addresses the interface scan.
    return !isLoopback(address) && isOffline();
}

bool isLoopback(const QUrl &address)
{
    // Only a literal IP address parses here, no name is looked up, so "localhost" needs its own
    // comparison.
    const QHostAddress host(address.host());
    return address.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

} // namespace NetworkState
