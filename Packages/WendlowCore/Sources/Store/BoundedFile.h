#pragma once

#include <QByteArray>
#include <QString>

// Reads a file chosen by the user without trusting it: only a regular file is read (a FIFO,
// device or folder is refused without blocking), its size is checked before reading, and at
// most limit + 1 bytes are ever read.
namespace BoundedFile {

enum class Status { ok, cannotOpen, notARegularFile, tooLarge };

struct Result
{
    Status status = Status::cannotOpen;
    QByteArray bytes; // the whole file when status is ok
};

Result read(const QString &path, qint64 limit);

} // namespace BoundedFile
