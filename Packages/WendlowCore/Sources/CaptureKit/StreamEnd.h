#pragma once

#include <stdexcept>
#include <string>

// Why a capture stream ended before it was asked to stop.
enum class StreamEnd {
    soundServerStopped, // the connection to the sound server went (it was stopped or crashed)
    microphoneGone,     // the server ended the stream: its source went away
};

// What an engine's stop throws for a stream that had already ended by itself.
class StreamEndedEarly : public std::runtime_error
{
public:
    explicit StreamEndedEarly(StreamEnd cause)
        : std::runtime_error(cause == StreamEnd::soundServerStopped ? "the sound server stopped before the stop"
                                                                     : "the stream had ended before the stop")
        , m_cause(cause)
    {
    }

    StreamEnd cause() const { return m_cause; }

private:
    StreamEnd m_cause;
};
