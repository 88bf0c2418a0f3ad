/*
 * Turns lstat results into octal text that can be compared, and swaps the process-wide umask in
 * and out.
 */
#include "FileModes.h"

#include <QFile>

#include <sys/stat.h>

namespace FileModes {

Umask::Umask(mode_t mask)
    : m_saved(::umask(mask))
{
}

Umask::~Umask()
{
    ::umask(m_saved);
}

QString of(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    // The mask drops the file type but keeps the set-ID and sticky bits, so 0100644 gives "644".
    return QString::number(info.st_mode & 07777, 8);
}

QStringList wrong(const QStringList &paths, const QString &expected)
{
    QStringList found;
    for (const QString &path : paths) {
        const QString mode = of(path);
        if (mode != expected)
            found << path + QStringLiteral(": ") + mode + QStringLiteral(", expected ") + expected;
    }
    return found;
}

} // namespace FileModes
