#pragma once

#include "StreamEnd.h"

#include <cstddef>
#include <functional>

// One capture stream from one source, delivering 16 kHz mono 32-bit float buffers; the sound
// server does the conversion. The recorder keeps it between dictations while the source stays.
class AudioEngine
{
public:
    using Buffers = std::function<void(const float *samples, std::size_t count)>;
    using Ended = std::function<void(StreamEnd cause)>;

    virtual ~AudioEngine() = default;

    // Starts (or resumes) delivery to `buffers`, called on the engine's own thread.
    // False when the stream cannot start.
    virtual bool start(Buffers buffers) = 0;
    // Stops delivery; once it returns or throws no buffer reaches the handler given to start.
    // Throws StreamEndedEarly when the stream had ended by itself, so that the recording ends
    // where the stream did and not where the user asked; any other std::exception when it
    // failed otherwise. A server that does not answer the stop in time, or refuses it, is no
    // failure: every buffer until the stop has arrived, and the stream is given up instead.
    virtual void stop() = 0;
    // Called on the engine's own thread when a started stream ends by itself while it delivers.
    // Set before the first start; engines that cannot tell never call it.
    virtual void setEnded(Ended ended) { (void)ended; }
    // False once the stream or the connection to the server has gone, so it must be rebuilt.
    virtual bool isUsable() const = 0;
};
