#include "SmallVolume.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char fillerName[] = ".filler";

bool writeText(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Without root, a user namespace of the process's own in which it is root over its own files
// only (its user and group mapped to themselves) lets it mount there all the same.
int enterUserNamespace()
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return errno;
    if (!writeText("/proc/self/setgroups", "deny") || !writeText("/proc/self/uid_map", uid + ' ' + uid + " 1")
        || !writeText("/proc/self/gid_map", gid + ' ' + gid + " 1"))
        return EPERM;
    return 0;
}

// A mount namespace of this process's own, whose mounts reach no other process; 0 or the errno.
// Entered before main, as it only covers threads that exist yet.
const int privateNamespace = [] {
    if (::unshare(CLONE_NEWNS) != 0 && (errno != EPERM || enterUserNamespace() != 0))
        return errno ? errno : EPERM;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno;
    return 0;
}();

// Writes until the volume refuses with ENOSPC; false for any other end.
bool writeUntilFull(int fd, qsizetype chunk)
{
    const QByteArray block(chunk, 'f');
    for (;;) {
        const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno == ENOSPC;
        if (written == 0)
            return false;
    }
}

} // namespace

SmallVolume::SmallVolume(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs here (%1; private mount namespace: %2)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)),
                            privateNamespace == 0 ? QStringLiteral("yes")
                                                  : QString::fromLocal8Bit(std::strerror(privateNamespace)));
        return;
    }
    m_mounted = true;
}

SmallVolume::~SmallVolume()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallVolume::fill()
{
    if (!m_mounted)
        return false;
    const QByteArray path = QFile::encodeName(QDir(m_dir.path()).filePath(QLatin1String(fillerName)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Whole blocks first, then single bytes into whatever is left of the last page.
    const bool full = writeUntilFull(fd, 64 * 1024) && writeUntilFull(fd, 1);
    ::close(fd);
    return full;
}

void SmallVolume::release()
{
    QFile::remove(QDir(m_dir.path()).filePath(QLatin1String(fillerName)));
}

bool SmallVolume::makeReadOnly()
{
    return m_mounted
           && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
                  == 0;
}
