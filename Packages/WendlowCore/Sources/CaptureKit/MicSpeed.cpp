/*
 * Turns transport codes into a label and a slow-start verdict, and looks up device names through
 * AudioDevices. transport() derives codes that kind() and isSlowToStart() understand, and
 * slowMicName() applies that verdict to the device a choice resolves to.
 */
#include "MicSpeed.h"

#include "AudioDevices.h"

namespace MicSpeed {

// Codes are compared with all four characters, so the trailing space in "usb " matters. An unknown
// transport of 0 ends up as "Other".
QString kind(quint32 transport)
{
    switch (transport) {
    case code("bltn"):
        return QStringLiteral("Built-in");
    case code("blue"):
    case code("blea"):
        return QStringLiteral("Bluetooth");
    case code("usb "):
        return QStringLiteral("USB");
    case code("ccwd"):
    case code("ccwl"):
        return QStringLiteral("Continuity (iPhone)");
    case code("virt"):
    case code("grup"):
        return QStringLiteral("Virtual");
    default:
        return QStringLiteral("Other");
    }
}

bool isSlowToStart(quint32 transport)
{
    switch (transport) {
    case code("blue"):
    case code("blea"):
    case code("ccwd"):
    case code("ccwl"):
        return true;
    default:
        return false;
    }
}

quint32 transport(const QString &bus, const QString &deviceClass)
{
    if (bus == QLatin1String("usb"))
        return code("usb ");
    if (bus == QLatin1String("bluetooth"))
        return code("blue");
    if (bus == QLatin1String("pci") || bus == QLatin1String("platform") || bus == QLatin1String("isa"))
        return code("bltn");
    // The class counts only when no bus is given: a "filter" source with bus "usb" has already
    // returned as USB.
    if (bus.isEmpty() && (deviceClass == QLatin1String("abstract") || deviceClass == QLatin1String("filter")))
        return code("virt");
    return 0;
}

QString name(quint32 deviceID)
{
    for (const AudioSource &source : AudioDevices::current().sources()) {
        if (source.index == deviceID)
            return source.displayName();
    }
    return AudioSource::unnamed;
}

std::optional<QString> slowMicName(const std::optional<QString> &uid)
{
    const std::optional<AudioSource> device = AudioDevices::current().inputOrDefault(uid);
    // None means either that no device was found or that the device starts quickly; callers cannot
    // tell the two apart.
    if (!device || !isSlowToStart(device->transport))
        return std::nullopt;
    return device->displayName();
}

} // namespace MicSpeed
