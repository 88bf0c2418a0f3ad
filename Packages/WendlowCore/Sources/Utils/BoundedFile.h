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

struct Opened
{
    int fd = -1;                        // owned by the caller when not -1
    Status status = Status::cannotOpen; // ok, cannotOpen or notARegularFile
    qint64 size = 0;
};

// Opens a regular file for reading without blocking on a FIFO or device.
Opened openRegular(const QString &path);

} // namespace BoundedFile
