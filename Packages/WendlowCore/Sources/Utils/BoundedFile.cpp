/*
 * Opens a file, checks what was really opened, and reads it whole within a limit. openRegular()
 * passes the descriptor on to its caller; read() is such a caller and closes it on every path.
 */
#include "BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

Opened openRegular(const QString &path)
{
    Opened opened;
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return opened;
    struct stat info {};
    // Asking the descriptor rather than the path describes the opened file even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        opened.status = Status::notARegularFile;
        return opened;
    }
    opened.fd = fd;
    opened.status = Status::ok;
    opened.size = qint64(info.st_size);
    return opened;
}

Result read(const QString &path, qint64 limit)
{
    Result result;
    const Opened opened = openRegular(path);
    const int fd = opened.fd;
    if (fd < 0) {
        result.status = opened.status;
        return result;
    }
    if (opened.size > limit) {
        ::close(fd);
        result.status = Status::tooLarge;
        return result;
    }
    // The file may grow while it is read: read one byte past the limit to notice.
    QByteArray bytes(qsizetype(limit + 1), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < limit + 1) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(limit + 1 - filled));
        if (got < 0 && errno == EINTR)
            continue;
        // A failed read leaves the status at its initial cannotOpen, without the bytes read so
        // far.
        if (got < 0) {
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    // With a limit of 10, a file of 10 bytes passes and an 11th byte makes it too large.
    if (filled > limit) {
        result.status = Status::tooLarge;
        return result;
    }
    bytes.truncate(qsizetype(filled));
    result.bytes = bytes;
    result.status = Status::ok;
    return result;
}

} // namespace BoundedFile
