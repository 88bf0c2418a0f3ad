#include "TranscriptFile.h"

#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

struct NameParts
{
    QString base;
    QString extension; // without the dot; empty when there is none
};

// Splits at the last dot; a name whose only dot leads it (".notes") has no extension.
NameParts split(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {name, {}};
    return {name.left(dot), name.mid(dot + 1)};
}

QString numbered(const NameParts &parts, int n)
{
    QString name = parts.base + QLatin1Char(' ') + QString::number(n);
    if (!parts.extension.isEmpty())
        name += QLatin1Char('.') + parts.extension;
    return name;
}

QString joined(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

} // namespace

namespace TranscriptFile {

QByteArray contents(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    return bytes;
}

QString suggestedName(const QUrl &source)
{
    const QString last = source.fileName();
    return split(last).base + QStringLiteral(".txt");
}

QUrl uniqueURL(const QUrl &folderUrl, const QString &name,
               const std::function<bool(const QString &)> &exists)
{
    const QString folder = folderUrl.toLocalFile();
    const auto taken = [&](const QString &path) {
        return exists ? exists(path) : QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    };
    QString candidate = joined(folder, name);
    const NameParts parts = split(name);
    for (int n = 2; taken(candidate); ++n)
        candidate = joined(folder, numbered(parts, n));
    return QUrl::fromLocalFile(candidate);
}

bool write(const QString &text, const QUrl &destination, QString *error)
{
    // Only a regular file is ever replaced; a device or FIFO at the path is left alone.
    const QFileInfo target(destination.toLocalFile());
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EINVAL));
        return false;
    }
    const auto failure = WholeFile::replace(destination.toLocalFile(), contents(text));
    if (failure && error)
        *error = failure->reason;
    return !failure;
}

QUrl writeNew(const QString &text, const QUrl &folderUrl, const QString &name, QString *error)
{
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = reason;
        return QUrl();
    };
    const QString folder = folderUrl.toLocalFile();

    // The whole text goes into a hidden temporary file first, so a name that appears in the
    // folder always holds a complete file.
    QTemporaryFile temporary(joined(folder, QStringLiteral(".wendlow-XXXXXX.tmp")));
    const QByteArray bytes = contents(text);
    if (!temporary.open())
        return failed(temporary.errorString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()
        || ::fsync(temporary.handle()) != 0)
        return failed(temporary.errorString());
    // A temporary file is private; the new file gets what the user's mask allows, as any
    // file the user makes.
    if (::fchmod(temporary.handle(), 0666 & ~creationMask()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray temporaryPath = QFile::encodeName(temporary.fileName());

    const NameParts parts = split(name);
    QString candidate = joined(folder, name);
    for (int n = 2;; ++n) {
        const int placed = WholeFile::placeWithoutReplacing(temporaryPath, QFile::encodeName(candidate));
        if (placed == 0) {
            temporary.setAutoRemove(false);
            return QUrl::fromLocalFile(candidate);
        }
        if (placed != EEXIST)
            return failed(QString::fromLocal8Bit(std::strerror(placed)));
        candidate = joined(folder, numbered(parts, n));
    }
}

QString combined(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return {};
    if (entries.size() == 1)
        return entries.first().text;
    QStringList parts;
    parts.reserve(entries.size());
    for (const Entry &entry : entries)
        parts.append(entry.name + QStringLiteral("\n\n") + entry.text);
    return parts.join(QStringLiteral("\n\n\n"));
}

} // namespace TranscriptFile
