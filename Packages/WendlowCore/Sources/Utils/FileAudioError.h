#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

// Why an audio or video file could not become samples. Thrown by the file decoder and carried
// by the futures of the file transcription queue; `message` is the text on the file's card, and
// the share program's when it cannot take a file in.
struct FileAudioError
{
    enum Case {
        notAudio,       // the extension is not one that is accepted
        unreadable,     // the file cannot be read, opened or decoded
        noAudioTrack,   // the file holds no audio track
        empty,          // fewer than 1600 samples were decoded
        missing,        // nothing is at the path (moved, renamed or deleted)
        unreadableName, // the name reached Wendlow without some of its bytes (not UTF-8)
    };

    constexpr FileAudioError(Case value) : value(value) {}

    // Nothing is at the path: `unreadableName` when a part of it holds U+FFFD in place of bytes
    // that were not UTF-8 and were lost on the way here (its folder holds a name of those bytes
    // that reads so as text), else `missing`; also for a name whose own bytes spell U+FFFD.
    static FileAudioError nothingAt(const QByteArray &path);

    QString message() const;

    friend constexpr bool operator==(FileAudioError, FileAudioError) = default;

    Case value;
};

inline size_t qHash(FileAudioError error, size_t seed = 0) noexcept
{
    return qHash(int(error.value), seed);
}
