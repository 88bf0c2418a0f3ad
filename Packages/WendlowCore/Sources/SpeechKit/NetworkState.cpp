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
    const QHostAddress host(address.host());
    if (address.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback()))
        return false;
    return isOffline();
}

} // namespace NetworkState
