#pragma once

#include "TextKit/SupportInfo.h"

#include <QByteArray>
#include <QString>

class Permissions;

// Fills the support report from the running system and Wendlow's own state, afresh at every
// call, on the main thread. The permissions come from the shell's readings (which never ask
// the system on the main thread); nothing is taken from the history, the vocabulary or audio.
namespace SupportInfoCollector {

SupportInfo current(const Permissions &permissions);

// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"
QString systemLine();
// The first "model name" of a /proc/cpuinfo text; "Unknown" without one.
QString processorName(const QByteArray &cpuinfo);
// Whole gibibytes, "16 GB"; "Unknown" when the size cannot be read.
QString memoryText(std::optional<qint64> bytes);
QString microphonePermissionText(const Permissions &permissions);
QString accessibilityPermissionText(const Permissions &permissions);

} // namespace SupportInfoCollector
