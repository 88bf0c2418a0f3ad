#pragma once

#include <vector>

// Speech input as every part of the system takes it: 16 kHz mono 32-bit float samples,
// full scale -1 to +1, as the converter delivered them (not clipped).
struct Recording
{
    static constexpr int sampleRate = 16000;

    std::vector<float> samples;

    double duration() const { return double(samples.size()) / double(sampleRate); }
    // The largest absolute sample value; 0 for an empty recording.
    float peak() const;
};
