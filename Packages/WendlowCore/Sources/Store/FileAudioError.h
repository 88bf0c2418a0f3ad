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

    // Nothing is at the path: `missing`, or `unreadableName` when the path holds U+FFFD, which
    // stands in for the bytes of a name that were not UTF-8 and were lost on the way here.
    static FileAudioError nothingAt(const QByteArray &path);

    QString message() const;

    friend constexpr bool operator==(FileAudioError, FileAudioError) = default;

    Case value;
};

inline size_t qHash(FileAudioError error, size_t seed = 0) noexcept
{
    return qHash(int(error.value), seed);
}
