/*
 * Finds microphones on top of the virtual device calls: a listed name wins unless it is a monitor,
 * then the server's default is tried under the same test, so no monitor is ever returned.
 */
#include "AudioDevices.h"

#include "PulseAudioDevices.h"

#include <atomic>

namespace {
std::atomic<AudioDevices *> installed{nullptr};
}

std::optional<AudioSource> AudioDevices::input(const QString &name)
{
    for (AudioSource &source : sources()) {
        if (source.name == name && !source.isMonitor)
            return std::move(source);
    }
    return std::nullopt;
}

std::optional<AudioSource> AudioDevices::defaultInput()
{
    const std::optional<QString> name = defaultSourceName();
    if (!name || name->isEmpty())
        return std::nullopt;
    return input(*name);
}

std::optional<AudioSource> AudioDevices::inputOrDefault(const std::optional<QString> &name)
{
    if (name) {
        if (std::optional<AudioSource> source = input(*name))
            return source;
    }
    return defaultInput();
}

AudioDevices &AudioDevices::current()
{
    if (AudioDevices *devices = installed.load())
        return *devices;
    static PulseAudioDevices pulse;
    return pulse;
}

void AudioDevices::setForTesting(AudioDevices *devices)
{
    installed.store(devices);
}
