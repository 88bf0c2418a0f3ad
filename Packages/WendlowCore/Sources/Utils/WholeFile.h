#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Replacing a file so that it always holds either all of its new bytes or all of its old ones,
// also on a full disk. Every file the program replaces goes through here (QSaveFile alone can
// report success after its final flush failed, having renamed a truncated file into place, and
// writes through a link at the name into the link's target).
namespace WholeFile {

struct Failure
{
    int code = 0;   // the errno; EIO when the system named none
    QString reason; // the system's description, as shown to the user ("No space left on device")
};

// Writes the bytes into a temporary file beside the path, checking each write, then syncs it and
// renames it to the path. The file is written at that name and never through a link there: a
// link or anything else but a regular file at the name is refused and left as it is. A new file
// gets the mode the user's mask allows, a replaced one keeps its mode. On failure the temporary
// file is gone and the path holds what it held before (nothing when it was new).
std::optional<Failure> replace(const QString &path, const QByteArray &bytes);

// The reasons of a refused name.
QString linkRefusedText(const QString &fileName);
QString notAFileText(const QString &fileName);

// A finished temporary file: every byte written and synced, its mode set.
struct Temporary
{
    QByteArray path; // empty on failure
    std::optional<Failure> failure;
};

// Writes the bytes into a new hidden file in the folder (made exclusively, so never through a
// link), with the mode. On failure nothing is left behind.
Temporary writeTemporary(const QString &folder, const QByteArray &bytes, mode_t mode);

// The mode any program of the user's gives a new file: 0666 less the file-creation mask.
mode_t newFileMode();

// Moves a finished temporary file to the target only when nothing is there, atomically (by
// renameat2 with RENAME_NOREPLACE, or by a hard link where the file system lacks it). Returns 0
// or the errno; EEXIST when the target is taken.
int placeWithoutReplacing(const QByteArray &temporary, const QByteArray &target);

// Writes all the bytes to the descriptor, going on after short writes and interruptions;
// 0, or the errno of the write that failed.
int writeAll(int fd, const char *bytes, qsizetype size);

} // namespace WholeFile
