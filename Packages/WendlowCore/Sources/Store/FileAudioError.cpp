/*
 * Turns a failure into the sentence shown to the user, and picks the right failure when nothing is
 * found at a path.
 */
#include "FileAudioError.h"

FileAudioError FileAudioError::nothingAt(const QByteArray &path)
{
    // The three bytes are U+FFFD in UTF-8. The whole path is searched, so a damaged folder name
    // counts as well as a damaged file name.
    return path.contains("\xEF\xBF\xBD") ? unreadableName : missing;
}

QString FileAudioError::message() const
{
    switch (value) {
    case notAudio:
        return QStringLiteral("Wendlow can’t read this kind of file. Try an m4a, mp3, wav, aac, or "
                              "flac file, or a video.");
    case unreadable:
        return QStringLiteral("Wendlow couldn’t open this file. It may be damaged, copy-protected, "
                              "or still downloading.");
    case noAudioTrack:
        return QStringLiteral("This file has no sound in it.");
    case empty:
        return QStringLiteral("This file is too short to hold any speech.");
    case missing:
        return QStringLiteral("Wendlow can’t find this file. It may have been moved, renamed, or deleted.");
    case unreadableName:
        return QStringLiteral("Wendlow can’t read this file’s name. Rename the file, then add it again.");
    }
    // Reached only by a value outside the enum, which gives an empty text.
    return {};
}
