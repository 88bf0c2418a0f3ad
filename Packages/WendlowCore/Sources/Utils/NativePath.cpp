#include "NativePath.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace NativePath {

namespace {

bool isUtf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

QByteArray currentFolder()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

QByteArray cleaned(const QByteArray &path)
{
    // Latin-1 holds every byte as one character, and the cleaning looks only at "/" and ".":
    // the bytes come back as they were, less what it takes out.
    return QDir::cleanPath(QString::fromLatin1(path)).toLatin1();
}

QUrl url(const QByteArray &path)
{
    if (isUtf8(path))
        return QUrl::fromLocalFile(QString::fromUtf8(path));
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
}

QUrl fileUrl(const QByteArray &path, const QByteArray &folder)
{
    if (path.isEmpty())
        return {};
    if (path.startsWith('/'))
        return url(cleaned(path));
    if (!folder.startsWith('/'))
        return {};
    return url(cleaned(folder + '/' + path));
}

QByteArray of(const QUrl &url)
{
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

} // namespace NativePath
