#pragma once

#include "AudioEngine.h"
#include "AudioSource.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The sound server's inputs and the maker of capture streams. The PulseAudio client is the
// one in use; tests install a stand-in of their own.
class AudioDevices
{
public:
    virtual ~AudioDevices() = default;

    // True when the sound server answers.
    virtual bool answers() = 0;
    // Every source in the server's order, monitors included; empty when the server does not answer.
    virtual std::vector<AudioSource> sources() = 0;
    // The default source's name (empty when the server has none); none when the server does not
    // answer.
    virtual std::optional<QString> defaultSourceName() = 0;
    // A stream from the named source, or following the server's default source when none is named.
    virtual std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) = 0;

    // The connected microphone (a source that is not a monitor) with this name.
    std::optional<AudioSource> input(const QString &name);
    // The server's default source, when it is a microphone.
    std::optional<AudioSource> defaultInput();
    // The microphone a dictation with this choice records from: the named one when connected,
    // else the default.
    std::optional<AudioSource> inputOrDefault(const std::optional<QString> &name);

    static AudioDevices &current();
    // Installs a stand-in (nullptr restores the sound server). Not owned.
    static void setForTesting(AudioDevices *devices);
};
