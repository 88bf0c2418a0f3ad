/*
 * Chooses the base address for model files, a stored setting when it is acceptable and the
 * built-in one otherwise, and appends repository, revision and file name to it.
 */
#include "ModelLibrary.h"

#include "NetworkState.h"
#include "Store/Defaults.h"
#include "TextKit/SupportInfo.h"

namespace ModelLibrary {

bool isAcceptableBase(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Plain http passes only for loopback, where traffic stays on this machine.
    return url.scheme() == QLatin1String("http") && NetworkState::isLoopback(url);
}

QUrl baseAddress()
{
    const auto setting = Defaults::shared().string(QLatin1String(baseAddressKey));
    if (setting) {
        // Strict parsing makes a malformed setting invalid instead of repairing it, so it falls
        // through to the default.
        const QUrl url(setting->trimmed(), QUrl::StrictMode);
        if (isAcceptableBase(url))
            return url;
    }
    return QUrl(QLatin1String(defaultBaseAddress));
}

QString hostName()
{
    return baseAddress().host();
}

QString supportAddress()
{
    return SupportInfo::supportAddress();
}

QUrl fileAddress(const QUrl &base, const ModelManifest &manifest, const ModelFile &file)
{
    QString path = base.path();
    // Without this, a base path of /hub/ would give /hub//repository.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path += QLatin1Char('/') + manifest.repository + QLatin1String("/resolve/") + manifest.revision
        + QLatin1Char('/') + file.name;
    QUrl url = base;
    url.setPath(path);
    return url;
}

} // namespace ModelLibrary
