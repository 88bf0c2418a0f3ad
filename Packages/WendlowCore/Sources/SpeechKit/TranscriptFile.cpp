/*
 * Turns transcript text into bytes and puts them on disk, either over an existing file or under a
 * name nobody has taken. Both writers get their bytes from contents() and leave the file work to
 * WholeFile. uniqueURL() and writeNew() share one numbering scheme, but the first only looks for a
 * free name, while the second claims it in the same step that places the file.
 */
#include "TranscriptFile.h"

#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

struct NameParts
{
    QString base;
    QString extension; // without the dot; empty when there is none
};

// Splits at the last dot; a name whose only dot leads it (".notes") has no extension.
NameParts split(const QString &name)
{
    // "a.tar.gz" gives "a.tar" and "gz". The test covers both -1, no dot at all, and 0, a leading
    // dot.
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
    // QDir::filePath returns an absolute name unchanged, so the name has to be relative to land in
    // the folder.
    return QDir(folder).filePath(name);
}

} // namespace

namespace TranscriptFile {

QByteArray contents(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // Empty text becomes a single line feed; text that already ends with one gets no second.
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
        // exists() follows links and is false for a link whose target is gone, so isSymLink() is
        // asked as well.
        return exists ? exists(path) : QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    };
    QString candidate = joined(folder, name);
    const NameParts parts = split(name);
    // With "talk.txt" and "talk 2.txt" taken, the result is "talk 3.txt". Nothing is reserved: the
    // name is free only at the moment of asking.
    for (int n = 2; taken(candidate); ++n)
        candidate = joined(folder, numbered(parts, n));
    return QUrl::fromLocalFile(candidate);
}

bool write(const QString &text, const QUrl &destination, QString *error)
{
    const auto failure = WholeFile::replace(destination.toLocalFile(), contents(text));
    // The caller's error string is left untouched on success.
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
    // folder always holds a complete file. It gets what the user's mask allows, as any file the
    // user makes.
    const WholeFile::Temporary temporary = WholeFile::writeTemporary(folder, contents(text), WholeFile::newFileMode());
    if (temporary.failure)
        return failed(temporary.failure->reason);

    const NameParts parts = split(name);
    QString candidate = joined(folder, name);
    for (int n = 2;; ++n) {
        // The attempt itself is the test for a free name; asking first would leave a gap for
        // another writer.
        const int placed = WholeFile::placeWithoutReplacing(temporary.path, QFile::encodeName(candidate));
        if (placed == 0)
            return QUrl::fromLocalFile(candidate);
        // Only a taken name is worth another number. Any other error ends the loop, and the
        // temporary file is removed so that none stays behind.
        if (placed != EEXIST) {
            ::unlink(temporary.path.constData());
            return failed(QString::fromLocal8Bit(std::strerror(placed)));
        }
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
    // Entries "a" with "x" and "b" with "y" give "a\n\nx\n\n\nb\n\ny".
    for (const Entry &entry : entries)
        parts.append(entry.name + QStringLiteral("\n\n") + entry.text);
    return parts.join(QStringLiteral("\n\n\n"));
}

} // namespace TranscriptFile
