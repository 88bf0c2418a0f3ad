/*
 * Judges a model folder by its marker and by the sizes, times and hashes of its files. The marker
 * is the manifest's JSON with a verifiedAt object of modification times added; readMarker parses
 * it afresh for each question and writeStamps replaces it whole. A file must already lie at its
 * final path when it is recorded, because its time is read from disk then. The path functions at
 * the end confine deletion to one parent folder.
 */
#include "ModelFolder.h"

#include "Utils/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace ModelFolder {

namespace {

struct Marker
{
    ModelManifest manifest;
    QHash<QString, qint64> modified; // file name → modification time in ms when verified
};

qint64 modifiedMs(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

std::optional<Marker> readMarker(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(markerName));
    // A marker over 1 MiB counts as none, which bounds what readAll takes into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    const QByteArray json = file.readAll();
    const auto manifest = ModelManifest::fromJson(json);
    if (!manifest)
        return std::nullopt;
    Marker marker{*manifest, {}};
    // The same bytes are parsed a second time for the stamps. Without verifiedAt the map stays
    // empty, and no file counts as recorded.
    const QJsonObject stamps = QJsonDocument::fromJson(json).object().value(QLatin1String("verifiedAt")).toObject();
    // Times travel as JSON doubles. Milliseconds since 1970 are about 1.7e12, far below 2^53, so
    // they come back exact and can be compared with ==.
    for (auto it = stamps.begin(); it != stamps.end(); ++it)
        marker.modified.insert(it.key(), qint64(it.value().toDouble()));
    return marker;
}

bool hasFileOfSize(const QString &path, qint64 size)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() == size;
}

} // namespace

bool isComplete(const QString &folder, const ModelManifest &manifest)
{
    const auto marker = readMarker(folder);
    // The stamps play no part here: a file changed at equal size still passes.
    return marker && marker->manifest == manifest && hasAllFiles(folder, manifest);
}

bool hasAllFiles(const QString &folder, const ModelManifest &manifest)
{
    for (const ModelFile &f : manifest.files) {
        if (!hasFileOfSize(folder + QLatin1Char('/') + f.name, f.size))
            return false;
    }
    return true;
}

bool verifyForLoading(const QString &folder, const ModelManifest &manifest)
{
    const auto marker = readMarker(folder);
    if (!marker || marker->manifest != manifest)
        return false;
    for (const ModelFile &f : manifest.files) {
        const QString path = folder + QLatin1Char('/') + f.name;
        bool good = hasFileOfSize(path, f.size);
        // A 10 MiB file is hashed every time, a 40 MiB one only when its stamp differs or is
        // missing (-1). The marker is not rewritten after a pass, so a large file with a new time
        // is hashed at each load. An unreadable file yields no hash and counts as bad.
        if (good && (f.size <= rehashLimit || marker->modified.value(f.name, -1) != modifiedMs(path)))
            good = hash(path, f) == f.hash();
        if (!good) {
            // The marker goes first, so an interruption between the two removals leaves a folder
            // that reads as incomplete.
            QFile::remove(folder + QLatin1Char('/') + QLatin1String(markerName));
            QFile::remove(path);
            return false;
        }
    }
    return true;
}

namespace {

int writeStamps(const QString &folder, const ModelManifest &manifest, const QJsonObject &stamps)
{
    QJsonObject object = QJsonDocument::fromJson(manifest.toJson()).object();
    object.insert(QStringLiteral("verifiedAt"), stamps);
    const auto failure = WholeFile::replace(folder + QLatin1Char('/') + QLatin1String(markerName),
                                            QJsonDocument(object).toJson(QJsonDocument::Indented));
    return failure ? failure->code : 0;
}

} // namespace

// Stamps every file without checking any; the caller must have done that.
int writeMarker(const QString &folder, const ModelManifest &manifest)
{
    QJsonObject stamps;
    for (const ModelFile &f : manifest.files)
        stamps.insert(f.name, double(modifiedMs(folder + QLatin1Char('/') + f.name)));
    return writeStamps(folder, manifest, stamps);
}

bool isVerified(const QString &folder, const ModelManifest &manifest, const ModelFile &file)
{
    const QString path = folder + QLatin1Char('/') + file.name;
    const auto marker = readMarker(folder);
    return marker && marker->manifest == manifest && hasFileOfSize(path, file.size)
        && marker->modified.value(file.name, -1) == modifiedMs(path);
}

// Holds even when the file has since changed or gone, unlike isVerified.
bool isRecorded(const QString &folder, const ModelManifest &manifest, const ModelFile &file)
{
    const auto marker = readMarker(folder);
    return marker && marker->manifest == manifest && marker->modified.contains(file.name);
}

bool allVerified(const QString &folder, const ModelManifest &manifest)
{
    return std::all_of(manifest.files.begin(), manifest.files.end(),
                       [&](const ModelFile &file) { return isVerified(folder, manifest, file); });
}

// Rebuilds the stamps instead of adding one, carrying over only files that still verify. With a
// and b recorded and b changed since, recording c writes a and c, and b then reads as unrecorded.
// A marker for another manifest contributes nothing.
int recordVerified(const QString &folder, const ModelManifest &manifest, const ModelFile &file)
{
    QJsonObject stamps;
    const auto marker = readMarker(folder);
    if (marker && marker->manifest == manifest) {
        for (const ModelFile &f : manifest.files) {
            if (f.name != file.name && isVerified(folder, manifest, f))
                stamps.insert(f.name, double(marker->modified.value(f.name)));
        }
    }
    stamps.insert(file.name, double(modifiedMs(folder + QLatin1Char('/') + file.name)));
    return writeStamps(folder, manifest, stamps);
}

// Compares the size first, which spares hashing a truncated file. A file that cannot be read is
// reported as wrongHash.
std::optional<DownloadError> check(const QString &path, const ModelFile &file)
{
    if (!hasFileOfSize(path, file.size))
        return DownloadError::make(DownloadError::Domain::verification, DownloadError::wrongSize, file.name);
    if (hash(path, file) != file.hash())
        return DownloadError::make(DownloadError::Domain::verification, DownloadError::wrongHash, file.name);
    return std::nullopt;
}

std::optional<QByteArray> sha256(const QString &path, const std::atomic_bool *stop)
{
    // The hash kind comes from a default ModelFile, so this depends on that default being SHA-256.
    return hash(path, ModelFile{}, stop);
}

std::optional<QByteArray> hash(const QString &path, const ModelFile &expected, const std::atomic_bool *stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ContentHash digest(expected.hashAlgorithm());
    // Must precede the content, since a git blob id covers a header with the size before the
    // bytes.
    expected.startHash(digest);
    QByteArray buffer(8 * 1024 * 1024, Qt::Uninitialized);
    for (;;) {
        // Polled once per block, so a stop waits for at most one 8 MiB read.
        if (stop && stop->load())
            return std::nullopt;
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        digest.addData(QByteArrayView(buffer.constData(), n));
    }
    return digest.hexResult();
}

bool isStrictChild(const QString &parent, const QString &path)
{
    const auto resolve = [](const QString &p) {
        // Resolve the existing part of the path; the rest is cleaned lexically.
        QString existing = QDir::cleanPath(QDir::isAbsolutePath(p) ? p : QDir::current().absoluteFilePath(p));
        QString rest;
        // Moves missing trailing parts into rest. For /m/new/x with only /m present, rest becomes
        // /new/x; if /m links to /data, the result is /data/new/x.
        while (!QFileInfo::exists(existing)) {
            const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
            if (slash < 0)
                return QString();
            rest.prepend(existing.mid(slash));
            existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
        }
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
    };
    if (parent.isEmpty() || path.isEmpty())
        return false;
    const QString base = resolve(parent);
    const QString child = resolve(path);
    if (base.isEmpty() || child.isEmpty())
        return false;
    // The closing slash keeps /m/ab from passing as a child of /m/a.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return child.startsWith(prefix) && child.size() > prefix.size();
}

bool removeInside(const QString &parent, const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink is asked too; otherwise
    // such a link would be reported as gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isDir() || info.isSymLink() || !isStrictChild(parent, path))
        return false;
    return QDir(path).removeRecursively();
}

} // namespace ModelFolder
