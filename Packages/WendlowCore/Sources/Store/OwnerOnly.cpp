/*
 * Reads the mode of the entry itself with lstat and changes it only when group or others have
 * access.
 */
#include "OwnerOnly.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnerOnly {

bool tighten(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    const mode_t others = S_IRWXG | S_IRWXO;
    if ((info.st_mode & others) == 0)
        return true;
    if (!(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) || info.st_uid != ::geteuid())
        return false;
    // The owner's and special bits stay: 0644 becomes 0600, and 02755 becomes 02700.
    return ::chmod(native.constData(), info.st_mode & 07777 & ~others) == 0;
}

} // namespace OwnerOnly
