#include "FileAudioError.h"

#include <QString>

#include <dirent.h>
#include <sys/stat.h>

namespace {

const QByteArray replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Whether the folder holds an entry whose name is not UTF-8 and reads as `name` once the bytes
// that are not UTF-8 have each become U+FFFD, as the text of a name makes them.
bool holdsNameThatLostBytesAs(const QByteArray &folder, const QByteArray &name)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        const QByteArray asText = QString::fromUtf8(bytes).toUtf8();
        if (asText != bytes && asText == name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

FileAudioError FileAudioError::nothingAt(const QByteArray &path)
{
    if (!path.contains(replacementCharacter))
        return missing;
    // The first part of the path that is not there decides: a name that lost bytes on the way is
    // there under its own bytes, beside where it was looked for.
    for (qsizetype start = 0; start < path.size();) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArray part = path.mid(start, end - start);
        struct stat info {};
        if (!part.isEmpty() && ::lstat(path.left(end).constData(), &info) != 0) {
            const bool lost = part.contains(replacementCharacter) && holdsNameThatLostBytesAs(path.left(start), part);
            return lost ? unreadableName : missing;
        }
        start = end + 1;
    }
    return missing;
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
    return {};
}
