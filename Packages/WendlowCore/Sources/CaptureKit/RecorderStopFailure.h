#pragma once

#include "Recording.h"

#include <memory>
#include <stdexcept>
#include <string>

// How a stop fails when the stream does not stop as asked: what the stream said, and the
// samples recorded until then, which are the user's words all the same.
class RecorderStopFailure : public std::runtime_error
{
public:
    RecorderStopFailure(const std::string &cause, Recording recording)
        : std::runtime_error(cause), m_recording(std::make_shared<const Recording>(std::move(recording)))
    {
    }

    const Recording &recording() const { return *m_recording; }

private:
    // Shared, so the copies made as the failure travels through a future do not copy the samples.
    std::shared_ptr<const Recording> m_recording;
};
