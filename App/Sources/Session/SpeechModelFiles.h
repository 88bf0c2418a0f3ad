#pragma once

#include "SpeechKit/SpeechModel.h"

#include <functional>
#include <optional>

// The questions the dictation session asks about speech-model files on disk. By default they
// go to SpeechModel's own models folder; tests point them elsewhere.
struct SpeechModelFiles
{
    std::function<bool(SpeechModel)> isDownloaded;
    std::function<void(SpeechModel)> remove;
    // Free bytes for a download; none when they cannot be measured.
    std::function<std::optional<qint64>()> availableSpace;

    // Any function left empty takes SpeechModel's (or, for the space, the home folder's volume).
    SpeechModelFiles completed() const;
};
