#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The test desktop's sound server, driven with pactl: loading and unloading sources, reading
// streams. Tests that need it skip outside scripts/desktop-session.
namespace SoundServer {

bool available();
QJsonArray list(const QString &what);
// Loads a module and returns its index.
std::optional<int> load(const QString &module, const QStringList &arguments);
void unload(int module);
// The record streams that this process has open.
QList<int> sourceOutputsOfThisProcess();
// The frequency of a sine tone, from its zero crossings.
double frequency(const std::vector<float> &samples, int sampleRate);

} // namespace SoundServer

#define SKIP_WITHOUT_SOUND_SERVER()                                                                 \
    do {                                                                                            \
        if (!SoundServer::available())                                                              \
            QSKIP("needs the sound server of scripts/desktop-session");                             \
    } while (false)
