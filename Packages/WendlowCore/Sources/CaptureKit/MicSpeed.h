#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Names and transport kinds of input devices. Transports are four-character codes
// ('usb ', 'blue', 'bltn', 'virt', ...), derived on Linux from the source's device.bus.
namespace MicSpeed {

constexpr quint32 code(const char (&text)[5])
{
    return (quint32(quint8(text[0])) << 24) | (quint32(quint8(text[1])) << 16)
         | (quint32(quint8(text[2])) << 8) | quint32(quint8(text[3]));
}

// "Built-in", "Bluetooth", "USB", "Continuity (iPhone)", "Virtual" or "Other".
QString kind(quint32 transport);
// Inputs that take long to deliver their first sound: Bluetooth headsets (and Continuity Capture).
bool isSlowToStart(quint32 transport);
// The transport of a source from its properties: device.bus usb, bluetooth, pci/platform/isa;
// sources made by modules (device.class "abstract" or "filter") are virtual; anything else 0.
quint32 transport(const QString &bus, const QString &deviceClass);
// The description of the source with this index, or "Microphone".
QString name(quint32 deviceID);
// The name of the device a dictation with this choice would use, when that device is slow to start.
std::optional<QString> slowMicName(const std::optional<QString> &uid);

} // namespace MicSpeed
