#pragma once

#include "Recording.h"
#include "StreamEnd.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// How a stop fails when the stream did not record until the stop: what the stream said, why
// it ended when that is known, and the samples recorded until then, which are the user's words
// all the same.
class RecorderStopFailure : public std::runtime_error
{
public:
    RecorderStopFailure(const std::string &cause, Recording recording, std::optional<StreamEnd> end = std::nullopt)
        : std::runtime_error(cause), m_recording(std::make_shared<const Recording>(std::move(recording))), m_end(end)
    {
    }

    const Recording &recording() const { return *m_recording; }
    std::optional<StreamEnd> end() const { return m_end; }

private:
    // Shared, so the copies made as the failure travels through a future do not copy the samples.
    std::shared_ptr<const Recording> m_recording;
    std::optional<StreamEnd> m_end;
};
