#pragma once

#include "CaptureKit/Recording.h"

#include <optional>

// One file's decoded audio, handed out in pieces of bounded length one after another, so that
// a long file is never held in memory as a whole.
class AudioPieces
{
public:
    struct Piece
    {
        Recording audio; // 16 kHz mono; at least one sample unless the file had ended before
        bool last = false;
    };

    virtual ~AudioPieces() = default;

    // The next piece. Blocking: call it off the main thread, from one thread at a time.
    // Throws FileAudioError. After the last piece it answers an empty last piece.
    virtual Piece next() = 0;

    // The file's length in seconds as its container states it, when it does.
    virtual std::optional<double> statedSeconds() const = 0;
};
