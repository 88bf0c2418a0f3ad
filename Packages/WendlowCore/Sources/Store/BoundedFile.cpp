/*
 * Reads a whole file into memory under a size limit, through a single descriptor, so that the type
 * and size checks hold for the very file that is read even if the path is replaced meanwhile.
 */
#include "BoundedFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BoundedFile {

Result read(const QString &path, qint64 limit)
{
    Result result;
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.status = Status::notARegularFile;
        return result;
    }
    if (info.st_size > limit) {
        ::close(fd);
        result.status = Status::tooLarge;
        return result;
    }
    // The file may grow while it is read: read one byte past the limit to notice.
    QByteArray bytes(qsizetype(limit + 1), Qt::Uninitialized);
    qint64 filled = 0;
    // With a limit of 4, a 4-byte file ends on a zero read at filled 4 and passes; one that grew
    // fills 5 and is too large.
    while (filled < limit + 1) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(limit + 1 - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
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
