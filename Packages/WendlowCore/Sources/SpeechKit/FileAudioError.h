#pragma once

#include <QHashFunctions>
#include <QString>

// Why an audio or video file could not become samples. Thrown by the file decoder and carried
// by the futures of the file transcription queue; `message` is the text on the file's card.
struct FileAudioError
{
    enum Case {
        notAudio,     // the extension is not one that is accepted
        unreadable,   // the file cannot be read, opened or decoded
        noAudioTrack, // the file holds no audio track
        empty,        // fewer than 1600 samples were decoded
        missing,      // nothing is at the path (moved, renamed or deleted)
    };

    constexpr FileAudioError(Case value) : value(value) {}

    QString message() const;

    friend constexpr bool operator==(FileAudioError, FileAudioError) = default;

    Case value;
};

inline size_t qHash(FileAudioError error, size_t seed = 0) noexcept
{
    return qHash(int(error.value), seed);
}
