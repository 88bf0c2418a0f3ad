#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Replacing a file so that it always holds either all of its new bytes or all of its old ones,
// also on a full disk. Every file the program replaces goes through here (QSaveFile alone can
// report success after its final flush failed, having renamed a truncated file into place).
namespace WholeFile {

struct Failure
{
    int code = 0;   // the errno; EIO when the system named none
    QString reason; // the system's description, as shown to the user ("No space left on device")
};

// Writes the bytes into a temporary file beside the path, checking each write, then flushes and
// syncs it and checks for errors before and after renaming it over the path. On failure the
// temporary file is gone and the path holds what it held before (nothing when it was new).
std::optional<Failure> replace(const QString &path, const QByteArray &bytes);

// Moves a finished temporary file to the target only when nothing is there, atomically (by
// renameat2 with RENAME_NOREPLACE, or by a hard link where the file system lacks it). Returns 0
// or the errno; EEXIST when the target is taken.
int placeWithoutReplacing(const QByteArray &temporary, const QByteArray &target);

// Writes all the bytes to the descriptor, going on after short writes and interruptions;
// 0, or the errno of the write that failed.
int writeAll(int fd, const char *bytes, qsizetype size);

} // namespace WholeFile
