#pragma once

#include "Microphone.h"

#include <QList>

#include <optional>

// The connected microphones and the user's choice, kept under the user-defaults key "microphone"
// (a source name; absent means dictation follows the server's default source).
namespace Microphones {

// The sources that are not monitors of an output, in natural order of their names.
QList<Microphone> connected();
std::optional<QString> chosen();
// None removes the key.
void setChosen(const std::optional<QString> &uid);
// The name of the server's default source, or none when it has no microphone as default.
std::optional<QString> systemDefaultName();
// The name of the device a dictation will use: the chosen one when connected, else the default.
std::optional<QString> inUseName();
// A stable sort by name, numbers inside names by their value ("USB Mic 9" before "USB Mic 10").
QList<Microphone> sortedByName(QList<Microphone> microphones);

inline const QString key = QStringLiteral("microphone");

} // namespace Microphones
