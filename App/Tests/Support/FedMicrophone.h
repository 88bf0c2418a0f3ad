#pragma once

#include "CaptureKit/AudioDevices.h"

#include <atomic>
#include <cstddef>

// A stand-in sound server with one microphone whose stream delivers a tone in the server's
// buffers (1024 samples of 16 kHz mono float at a time), `speedUp` times faster than real time:
// at each start it delivers `frames` samples, then nothing until it is stopped. For memory and
// length checks of dictations too long to record in real time. Install it with
// AudioDevices::setForTesting and choose `source`.
class FedMicrophone : public AudioDevices
{
public:
    static inline const QString source = QStringLiteral("wendlow_fed");
    static constexpr int speedUp = 500;

    // Samples each start delivers; read at the start (the recorder keeps its stream).
    std::atomic<std::size_t> frames{0};
    // Samples delivered since the last start.
    std::atomic<std::size_t> delivered{0};

    bool answers() override { return true; }
    std::vector<AudioSource> sources() override;
    std::optional<QString> defaultSourceName() override { return source; }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) override;
};
