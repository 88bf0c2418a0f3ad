#include "OwnerOnly.h"

#include "Log.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnerOnly {
namespace {

constexpr mode_t others = S_IRWXG | S_IRWXO;

bool refuse(const QString &path, const QString &why)
{
    // The last component only: a name of Wendlow's own ("Recordings", "Wendlow.store"), never
    // the folders of the user's above it.
    qCWarning(logStore, "%s is not made private: %s", qPrintable(QFileInfo(path).fileName()),
              qPrintable(why));
    return false;
}

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool tightenAt(const QString &path, bool followLink)
{
    const QByteArray native = QFile::encodeName(path);
    // Opened without blocking (a FIFO) and without becoming a terminal's; what it is comes from
    // the descriptor, and the change goes through the same descriptor.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (errno == ELOOP && !followLink)
            return refuse(path, QStringLiteral("it is a link"));
        return refuse(path, reason(errno));
    }
    struct stat info {};
    bool done = false;
    if (::fstat(fd, &info) != 0)
        refuse(path, reason(errno));
    else if ((info.st_mode & others) == 0)
        done = true;
    else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        refuse(path, QStringLiteral("it is neither a file nor a folder"));
    else if (info.st_uid != ::geteuid())
        refuse(path, QStringLiteral("it belongs to another user"));
    else if (::fchmod(fd, info.st_mode & 07777 & ~others) != 0)
        refuse(path, reason(errno));
    else
        done = true;
    ::close(fd);
    return done;
}

} // namespace

bool tighten(const QString &path)
{
    return tightenAt(path, false);
}

bool tightenReached(const QString &path)
{
    return tightenAt(path, true);
}

} // namespace OwnerOnly
