/*
 * Sorts a failed write into one of three reasons, from an errno or an SQLite code, and gives that
 * reason a raw value and a log text. Whatever matches no clearer case ends as notWritable.
 */
#include "WriteFailure.h"

#include <QFile>

#include <cerrno>
#include <sys/statvfs.h>

#include <sqlite3.h>

WriteFailure WriteFailure::fromErrno(int error, const QString &folder, qint64 needed)
{
    if (error == ENOSPC || error == EDQUOT)
        return diskFull;
    struct statvfs volume {};
    // The empty folder is tested before statvfs, so a caller that names none gets notWritable for
    // any errno but the two above.
    if (error == EROFS || folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &volume) != 0
        || (volume.f_flag & ST_RDONLY))
        return notWritable;
    // Free blocks times their size: 10 blocks of 4096 bytes hold 40960, so needing 50000 gives
    // diskFull and needing 40960 gives notWritable.
    return qint64(volume.f_bavail) * qint64(volume.f_frsize) < needed ? diskFull : notWritable;
}

WriteFailure WriteFailure::fromSqlite(int code)
{
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
    // SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return diskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return locked;
    default:
        return notWritable;
    }
}

std::optional<WriteFailure> WriteFailure::fromRaw(const QString &raw)
{
    for (const Value value : {diskFull, locked, notWritable}) {
        if (WriteFailure(value).rawValue() == raw)
            return WriteFailure(value);
    }
    return std::nullopt;
}

QString WriteFailure::rawValue() const
{
    switch (m_value) {
    case diskFull:
        return QStringLiteral("diskFull");
    case locked:
        return QStringLiteral("locked");
    case notWritable:
        break;
    }
    return QStringLiteral("notWritable");
}

QString WriteFailure::description() const
{
    switch (m_value) {
    case diskFull:
        return QStringLiteral("the disk is full");
    case locked:
        return QStringLiteral("another program holds the History file");
    case notWritable:
        break;
    }
    return QStringLiteral("the disk cannot be written to");
}
