#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

constexpr int placingAttempts = 8;

Failure systemFailure(int code)
{
    return Failure{code, QString::fromLocal8Bit(std::strerror(code))};
}

// What is at a name itself, a link there not followed.
struct Occupant
{
    enum Kind { nothing, file, link, other, unknown };
    Kind kind = nothing;
    mode_t mode = 0; // of a file
    int error = 0;   // why it could not be looked at (unknown)
};

Occupant occupantOf(const QByteArray &path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? Occupant{} : Occupant{Occupant::unknown, 0, errno};
    if (S_ISLNK(info.st_mode))
        return Occupant{Occupant::link};
    if (S_ISREG(info.st_mode))
        return Occupant{Occupant::file, mode_t(info.st_mode & 0777)};
    return Occupant{Occupant::other};
}

// None when a finished file may take the name: nothing is there, or a regular file.
std::optional<Failure> refusal(const Occupant &occupant, const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    switch (occupant.kind) {
    case Occupant::nothing:
    case Occupant::file:
        return std::nullopt;
    case Occupant::link:
        return Failure{ELOOP, linkRefusedText(name)};
    case Occupant::other:
        return Failure{EINVAL, notAFileText(name)};
    case Occupant::unknown:
        break;
    }
    return systemFailure(occupant.error);
}

// Gives the temporary file the name: by a rename that refuses a taken name when nothing is there,
// by one over it when a regular file is. Whatever takes the name meanwhile is looked at again; a
// link that appears there after the last look is replaced itself, its target never touched.
std::optional<Failure> place(const QByteArray &temporary, const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    for (int attempt = 0; attempt < placingAttempts; ++attempt) {
        const Occupant occupant = occupantOf(target);
        if (auto refused = refusal(occupant, path))
            return refused;
        if (occupant.kind == Occupant::file)
            return std::rename(temporary.constData(), target.constData()) == 0 ? std::nullopt
                                                                               : std::optional(systemFailure(errno));
        const int placed = placeWithoutReplacing(temporary, target);
        if (placed != EEXIST)
            return placed == 0 ? std::nullopt : std::optional(systemFailure(placed));
    }
    return systemFailure(EEXIST);
}

// The process's file-creation mask, read without changing it (umask() itself would set it,
// racing other threads); the strictest mask when it cannot be read.
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // The file states no size, so it is read whole rather than up to its size.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 0077;
}

} // namespace

std::optional<Failure> replace(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const Occupant occupant = occupantOf(native);
    if (auto refused = refusal(occupant, path))
        return refused;
    // A file that may not be written is not replaced either, though its folder would allow it.
    if (occupant.kind == Occupant::file && ::access(native.constData(), W_OK) != 0)
        return systemFailure(errno);

    const Temporary temporary = writeTemporary(QFileInfo(path).path(), bytes,
                                               occupant.kind == Occupant::file ? occupant.mode : newFileMode());
    if (temporary.failure)
        return temporary.failure;
    const auto failure = place(temporary.path, path);
    if (failure)
        ::unlink(temporary.path.constData());
    return failure;
}

QString linkRefusedText(const QString &fileName)
{
    return QStringLiteral("“%1” is a link to another file. Choose another name.").arg(fileName);
}

QString notAFileText(const QString &fileName)
{
    return QStringLiteral("“%1” isn’t a file. Choose another name.").arg(fileName);
}

Temporary writeTemporary(const QString &folder, const QByteArray &bytes, mode_t mode)
{
    // Made with O_EXCL, which never follows a link at the name: a name taken by anything is
    // passed over for another.
    QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".wendlow-XXXXXX.tmp")));
    const int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return Temporary{{}, systemFailure(errno)};
    // Each write of the descriptor itself, so that its own error is seen at once; space a file
    // system only finds at write-back (delayed allocation) shows up at the sync.
    int code = writeAll(fd, bytes.constData(), bytes.size());
    if (code == 0 && ::fchmod(fd, mode) != 0)
        code = errno;
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(path.constData());
        return Temporary{{}, systemFailure(code)};
    }
    return Temporary{path, std::nullopt};
}

mode_t newFileMode()
{
    return 0666 & ~creationMask();
}

int placeWithoutReplacing(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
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
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes += written;
        size -= written;
    }
    return 0;
}

} // namespace WholeFile
