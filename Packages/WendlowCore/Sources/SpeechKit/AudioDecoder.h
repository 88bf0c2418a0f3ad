#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// The audio track of one opened file as a stream of 16 kHz mono 32-bit float samples.
// Blocking; used from one thread at a time.
class AudioDecoder
{
public:
    virtual ~AudioDecoder() = default;

    // Appends `wanted` samples to `out`, fewer only when the track ends: never more, so that
    // no file can make one read take more memory than asked.
    // Returns false once the track has ended and nothing more will come.
    // Throws FileAudioError::unreadable when the file cannot be decoded further.
    virtual bool read(std::vector<float> &out, std::size_t wanted) = 0;

    // The track's length as the container states it, when it does.
    virtual std::optional<double> statedSeconds() const = 0;
};
