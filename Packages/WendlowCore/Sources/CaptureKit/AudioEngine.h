#pragma once

#include <cstddef>
#include <functional>

// One capture stream from one source, delivering 16 kHz mono 32-bit float buffers; the sound
// server does the conversion. The recorder keeps it between dictations while the source stays.
class AudioEngine
{
public:
    using Buffers = std::function<void(const float *samples, std::size_t count)>;

    virtual ~AudioEngine() = default;

    // Starts (or resumes) delivery to `buffers`, called on the engine's own thread.
    // False when the stream cannot start.
    virtual bool start(Buffers buffers) = 0;
    // Stops delivery; once it returns or throws no buffer reaches the handler given to start.
    // Throws (std::exception, its cause in its what()) when the stream did not stop as asked:
    // the server gave no answer in time or refused, or the stream had ended by itself.
    virtual void stop() = 0;
    // False once the stream or the connection to the server has gone, so it must be rebuilt.
    virtual bool isUsable() const = 0;
};
