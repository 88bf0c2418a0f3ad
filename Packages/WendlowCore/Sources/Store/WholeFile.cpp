/*
 * Replaces a file by filling a temporary one and renaming it into place, and offers two
 * lower-level steps: a complete descriptor write and a move that refuses to overwrite. replace()
 * sends its bytes through writeAll() on the temporary file's descriptor, then syncs, and only then
 * commits. Errors travel as errno values, with EIO where the system gave none.
 */
#include "WholeFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace WholeFile {

std::optional<Failure> replace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Code 0 means that only QSaveFile knows the error, so its text is used. The reason is taken
    // before cancelWriting(), which sets an error text of its own.
    const auto failed = [&file](int code) {
        const QString reason = code != 0 || file.errorString().isEmpty()
                                   ? QString::fromLocal8Bit(std::strerror(code != 0 ? code : EIO))
                                   : file.errorString();
        file.cancelWriting();
        return std::optional<Failure>(Failure{code != 0 ? code : EIO, reason});
    };
    // Cleared so that an open that fails without setting errno is not blamed on an earlier call's
    // error.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(errno);
    // Each write of the descriptor itself, so that its own error is seen at once rather than at
    // a flush that the commit may not report.
    if (const int code = writeAll(file.handle(), bytes.constData(), bytes.size()))
        return failed(code);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return failed(0);
    // Space a file system only finds at write-back (delayed allocation) shows up here.
    if (::fsync(file.handle()) != 0)
        return failed(errno);
    if (file.error() != QFileDevice::NoError)
        return failed(0);
    const bool committed = file.commit();
    if (!committed || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        return Failure{EIO, reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(EIO)) : reason};
    }
    return std::nullopt;
}

int placeWithoutReplacing(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two mean that the flag or the call is not supported here. Other errors, EEXIST among
    // them, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link() also fails with EEXIST when the target exists, so the fallback cannot overwrite
    // either.
    if (::link(temporary.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

int writeAll(int fd, const char *bytes, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as EIO, since retrying it could loop forever.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        // If 4 of 10 bytes were written, the next round starts at the fifth with 6 left.
        bytes += written;
        size -= written;
    }
    return 0;
}

} // namespace WholeFile
