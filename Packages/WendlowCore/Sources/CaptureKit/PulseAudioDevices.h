#pragma once

#include "AudioDevices.h"

class PulseConnection;

// The sources of the PulseAudio server and record streams from them.
class PulseAudioDevices : public AudioDevices
{
public:
    PulseAudioDevices();

    bool answers() override;
    std::vector<AudioSource> sources() override;
    std::optional<QString> defaultSourceName() override;
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) override;

private:
    std::shared_ptr<PulseConnection> m_pulse;
};
