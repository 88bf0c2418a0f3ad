/*
 * Works on a folder through one descriptor: the constructors open it, the destructor closes it,
 * and the methods pass it to calls that take an entry's name, so the folder's own path is not
 * looked up again. A failed open leaves m_fd at -1. The methods then answer with an empty list,
 * false or EBADF.
 */
#include "OpenFolder.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// O_CLOEXEC keeps the descriptor, and with it a lock(), from passing to programs this process
// starts.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

} // namespace

OpenFolder::OpenFolder(const QString &path, Link link)
    : m_fd(::open(QFile::encodeName(path).constData(), folderFlags | (link == Link::refused ? O_NOFOLLOW : 0)))
{
}

OpenFolder::OpenFolder(const OpenFolder &parent, const QString &name)
    : m_fd(parent.isOpen() ? ::openat(parent.m_fd, QFile::encodeName(name).constData(), folderFlags | O_NOFOLLOW) : -1)
{
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFolder::OpenFolder(OpenFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

OpenFolder &OpenFolder::operator=(OpenFolder &&other) noexcept
{
    // The swap hands the former descriptor to `other`, so that folder stays open, and locked if it
    // was, until `other` is destroyed.
    std::swap(m_fd, other.m_fd);
    return *this;
}

QStringList OpenFolder::names() const
{
    QStringList names;
    const int own = isOpen() ? ::dup(m_fd) : -1; // closedir() closes it
    DIR *dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool OpenFolder::removeFile(const QString &name, std::optional<qint64> changedBy) const
{
    const QByteArray native = QFile::encodeName(name);
    struct stat info {};
    if (!isOpen() || ::fstatat(m_fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Whole seconds, with the limit included: for changedBy 100 a file changed at 100 goes and one
    // changed at 101 stays.
    if (changedBy && qint64(info.st_mtime) > *changedBy)
        return false;
    return ::unlinkat(m_fd, native.constData(), 0) == 0;
}

bool OpenFolder::removeFolder(const QString &name, const OpenFolder &folder) const
{
    const QByteArray native = QFile::encodeName(name);
    // Device and inode together identify a folder, so a different one that has since taken the
    // name does not match the held one.
    struct stat entry {};
    struct stat held {};
    if (!isOpen() || !folder.isOpen() || ::fstatat(m_fd, native.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstat(folder.m_fd, &held) != 0 || entry.st_dev != held.st_dev || entry.st_ino != held.st_ino)
        return false;
    return ::unlinkat(m_fd, native.constData(), AT_REMOVEDIR) == 0;
}

int OpenFolder::lock() const
{
    if (!isOpen())
        return EBADF;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno == EAGAIN ? EWOULDBLOCK : errno;
    }
    return 0;
}
