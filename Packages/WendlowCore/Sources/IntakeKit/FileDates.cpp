/*
 * Reads an entry's creation and modification times through statx, which can report a birth time,
 * and turns to lstat only where the kernel has no statx. A date that was not obtained stays
 * absent, and newest() works with whichever are there.
 */
#include "FileDates.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QDateTime fromTimestamp(qint64 seconds, qint64 nanoseconds)
{
    // Nanoseconds are cut to whole milliseconds: 2 s and 5,999,999 ns give 2005.
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

} // namespace

FileDates FileDates::of(const QString &path)
{
    FileDates dates;
    const QByteArray name = QFile::encodeName(path);
    struct statx extended {};
    if (::statx(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BTIME | STATX_MTIME, &extended)
        == 0) {
        // A successful call may still lack a field; the mask tells which ones were filled in.
        if (extended.stx_mask & STATX_BTIME)
            dates.created = fromTimestamp(extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec);
        if (extended.stx_mask & STATX_MTIME)
            dates.modified = fromTimestamp(extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec);
        return dates;
    }
    // Other errors, such as a missing entry, would fail in lstat too.
    if (errno != ENOSYS)
        return dates;
    struct stat plain {};
    if (::lstat(name.constData(), &plain) == 0)
        dates.modified = fromTimestamp(plain.st_mtim.tv_sec, plain.st_mtim.tv_nsec);
    return dates;
}

std::optional<QDateTime> FileDates::newest() const
{
    if (created && modified)
        return std::max(*created, *modified);
    return created ? created : modified;
}
