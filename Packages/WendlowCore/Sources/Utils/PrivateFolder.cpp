/*
 * Makes a folder path one component at a time from the root down; own() then hands the finished
 * folder to OwnerOnly. A failure stops at the component in the way and names it, and folders made
 * before it stay.
 */
#include "PrivateFolder.h"

#include "OwnerOnly.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace PrivateFolder {

bool create(const QString &path, QString *error)
{
    const auto fail = [&](const QString &component, int code) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1: %2")
                         .arg(component, QString::fromLocal8Bit(std::strerror(code)));
        return false;
    };
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        struct stat info {};
        // stat() follows links, so a link to a folder counts as an existing folder.
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return fail(current, ENOTDIR);
            continue;
        }
        if (errno != ENOENT)
            return fail(current, errno);
        // Another process may make the same component between the stat() and here; EEXIST then
        // counts as success.
        if (::mkdir(native.constData(), OwnerOnly::folderMode) != 0 && errno != EEXIST)
            return fail(current, errno);
    }
    return true;
}

bool own(const QString &path, QString *error)
{
    if (!create(path, error))
        return false;
    if (OwnerOnly::tighten(path))
        return true;
    if (error)
        *error = QStringLiteral("The folder %1 cannot be made private").arg(path);
    return false;
}

} // namespace PrivateFolder
