#pragma once

#include "CaptureKit/AudioDevices.h"
#include "CaptureKit/PulseAudioDevices.h"

#include <atomic>
#include <memory>

// The sound server's devices as the program reads them (the real server), whose streams can be
// told to fail their next stop (after they did stop) and to hand over no sound. Installed with
// AudioDevices::setForTesting for as long as it lives; the streams it made may outlive it.
class StopFailingDevices : public AudioDevices
{
public:
    StopFailingDevices();
    ~StopFailingDevices() override;

    // What a failing stop says.
    static constexpr auto cause = "the stream did not answer";

    // The next stop of a stream fails, once.
    void failNextStop() { m_switches->failNextStop.store(true); }
    // The streams hand over nothing while set.
    void setSilent(bool silent) { m_switches->silent.store(silent); }

    bool answers() override { return m_server.answers(); }
    std::vector<AudioSource> sources() override { return m_server.sources(); }
    std::optional<QString> defaultSourceName() override { return m_server.defaultSourceName(); }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) override;

    struct Switches
    {
        std::atomic_bool failNextStop{false};
        std::atomic_bool silent{false};
    };

private:
    PulseAudioDevices m_server;
    std::shared_ptr<Switches> m_switches = std::make_shared<Switches>();
};
