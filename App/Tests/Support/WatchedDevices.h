#pragma once

#include "CaptureKit/AudioDevices.h"
#include "CaptureKit/PulseAudioDevices.h"

#include <atomic>

// The sound server's devices as the program reads them (the real server), counting the calls
// made on the main thread and on every other thread: a main thread that asks the server waits
// for it. Installed with AudioDevices::setForTesting for as long as it lives.
class WatchedDevices : public AudioDevices
{
public:
    WatchedDevices();
    ~WatchedDevices() override;

    std::atomic_int mainThreadCalls{0};
    std::atomic_int otherCalls{0};

    bool answers() override;
    std::vector<AudioSource> sources() override;
    std::optional<QString> defaultSourceName() override;
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) override;

private:
    void note();

    PulseAudioDevices m_server;
};
