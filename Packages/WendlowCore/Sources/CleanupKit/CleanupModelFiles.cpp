/*
 * Describes the cleanup model's files and answers from the disk whether they are present, complete
 * and verified. Two levels of checking exist: isComplete compares only sizes, while
 * verifyInstalled reads the contents and deletes what does not match. Downloading is handed to
 * ModelDownload with progress adjusted on the way, and removal touches only names known from the
 * table. Objects hold paths and tables but no cached disk state, so each query looks again.
 */
#include "CleanupModelFiles.h"

#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/ModelLibrary.h"
#include "Store/WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace {

// Sets the git blob hash and leaves the SHA-256 empty. A git blob hash covers a short header with
// the length as well as the content, so a plain SHA-1 of the file does not equal it.
ModelFile blobFile(const char *name, qint64 bytes, const char *gitBlob)
{
    return ModelFile{QString::fromLatin1(name), bytes, {}, QByteArray(gitBlob)};
}

ModelFile sha256File(const char *name, qint64 bytes, const char *sha256)
{
    return ModelFile{QString::fromLatin1(name), bytes, QByteArray(sha256), {}};
}

ModelManifest makeStandardFiles()
{
    ModelManifest manifest;
    manifest.repository = QString::fromLatin1(CleanupModelFiles::repo);
    manifest.revision = QString::fromLatin1(CleanupModelFiles::revision);
    // Sizes and hashes belong to the pinned revision and must change together with it. The sizes
    // add up to 2278969697 bytes, of which model.safetensors is about 99.3 percent.
    manifest.files = {
        blobFile("added_tokens.json", 707, "b54f9135e44c1e81047e8d05cb027af8bc039eed"),
        blobFile("chat_template.jinja", 4040, "a18870ad4ba26ac6c43758fc506c1bb6ff206bb4"),
        blobFile("config.json", 938, "ce8b8eccd1cdf6d8a30767f58e8ff858dd15eab5"),
        blobFile("generation_config.json", 238, "432531a002c181a19de338313d2375e9d7494d7e"),
        blobFile("merges.txt", 1671853, "31349551d90c7606f325fe0f11bbb8bd5fa0d7c7"),
        sha256File("model.safetensors", 2263022417,
                   "2a73c6c248601ab904e035548abd8e6abb65ea27dcb5f342fb0a8910eb44173f"),
        blobFile("model.safetensors.index.json", 63964, "4741a210f9920c2949ca73bbb2a7ce9583e7fd83"),
        blobFile("special_tokens_map.json", 613, "ac23c0aaa2434523c494330aeb79c58395378103"),
        sha256File("tokenizer.json", 11422654, "aeb13307a71acd8fe81861d94ad54ab689df773318809eed3cbe794b4492dae4"),
        blobFile("tokenizer_config.json", 5440, "474bbcd82077828bdec32b8dbc1826cdff2a792a"),
        blobFile("vocab.json", 2776833, "4783fe10ac3adce15ac8f358ef5462739852c569"),
    };
    return manifest;
}

} // namespace

const ModelManifest &CleanupModelFiles::standardFiles()
{
    static const ModelManifest files = makeStandardFiles();
    return files;
}

CleanupModelFiles::CleanupModelFiles()
    : CleanupModelFiles(WendlowStore::folder() + QLatin1String("/Models/") + QLatin1String(folderName),
                        standardFiles(), ModelLibrary::baseAddress())
{
}

// cleanPath drops a trailing slash, which remove() depends on: for "/a/b/" QFileInfo::path() gives
// "/a/b", the folder itself, and not its parent.
CleanupModelFiles::CleanupModelFiles(QString folder, ModelManifest files, QUrl base, ModelDownloadOptions options)
    : m_folder(QDir::cleanPath(folder))
    , m_files(std::move(files))
    , m_base(std::move(base))
    , m_options(std::move(options))
{
    m_options.inPlace = true;
}

bool CleanupModelFiles::isComplete(const QString &name, qint64 bytes) const
{
    // Only the size is compared, so a damaged file of the right length still counts as complete
    // here.
    const QFileInfo info(m_folder + QLatin1Char('/') + name);
    return info.isFile() && info.size() == bytes;
}

bool CleanupModelFiles::isDownloaded() const
{
    return ModelFolder::allVerified(m_folder, m_files);
}

bool CleanupModelFiles::hasPlacedFiles() const
{
    return std::any_of(m_files.files.begin(), m_files.files.end(), [this](const ModelFile &file) {
        return QFileInfo(m_folder + QLatin1Char('/') + file.name).isFile()
            && !ModelFolder::isRecorded(m_folder, m_files, file);
    });
}

qint64 CleanupModelFiles::bytesOnDisk() const
{
    qint64 done = 0;
    for (const ModelFile &file : m_files.files) {
        if (isComplete(file.name, file.size))
            done += file.size;
    }
    return done;
}

bool CleanupModelFiles::matches(const QString &path, const ModelFile &file)
{
    return ModelFolder::hash(path, file) == file.hash();
}

bool CleanupModelFiles::verifyInstalled() const
{
    bool all = true;
    for (const ModelFile &file : m_files.files) {
        const QString path = m_folder + QLatin1Char('/') + file.name;
        // The size test comes first, so a missing or short file is not hashed. The loop goes on
        // after a mismatch, so one pass deletes every bad file.
        if (isComplete(file.name, file.size) && matches(path, file))
            continue;
        all = false;
        QFile::remove(path);
    }
    return all;
}

std::optional<qint64> CleanupModelFiles::physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    // Widened before multiplying: 4194304 pages of 4096 bytes make 17179869184, which a 32-bit
    // long cannot hold.
    return qint64(pages) * qint64(pageSize);
}

std::optional<QString> CleanupModelFiles::unavailableReason()
{
    return unavailableReason(physicalMemory());
}

// The limit itself is enough: exactly 16106127360 bytes passes and one byte less gives the reason.
// A computer with 8 GiB, 8589934592 bytes, is refused.
std::optional<QString> CleanupModelFiles::unavailableReason(std::optional<qint64> memory)
{
    // Memory that cannot be read does not keep the model from running.
    if (memory && *memory < memoryRequired)
        return QString::fromUtf8(notEnoughMemory);
    return std::nullopt;
}

bool CleanupModelFiles::remove() const
{
    // Only a real folder inside its parent, never the target of a link, and in it only the
    // files of the table and their partial files: nothing else of the user's goes.
    const QFileInfo info(m_folder);
    // isDir follows links, so a link to a folder passes it and needs the separate isSymLink test.
    if (!info.isDir() || info.isSymLink() || !ModelFolder::isStrictChild(info.path(), m_folder))
        return false;
    bool removed = true;
    const auto removeEntry = [&](const QString &name) {
        const QString path = m_folder + QLatin1Char('/') + name;
        const QFileInfo entry(path);
        // exists() is false for a link whose target is gone, hence the second test. A name that is
        // not there is no failure, so removing a half-downloaded folder can still return true.
        if ((entry.exists() || entry.isSymLink()) && !QFile::remove(path))
            removed = false;
    };
    for (const ModelFile &file : m_files.files) {
        removeEntry(file.name);
        removeEntry(ModelDownload::partName(file.name));
    }
    removeEntry(QLatin1String(ModelFolder::markerName));
    QDir().rmdir(m_folder); // only when nothing else is left in it
    return removed;
}

std::optional<DownloadError> CleanupModelFiles::download(const std::function<void(double)> &progress,
                                                         const std::function<bool()> &cancelled) const
{
    // Progress starts from every complete file's bytes (the downloader counts a complete file
    // only when it reaches it in table order) and never falls.
    const qint64 total = m_files.totalBytes();
    // An empty table counts as finished, which also avoids dividing by zero. With only
    // model.safetensors complete, progress starts near 0.993, and forward drops the downloader's
    // reports until one exceeds that.
    double reported = total > 0 ? double(bytesOnDisk()) / double(total) : 1.0;
    if (progress)
        progress(reported);
    const auto forward = [&](double fraction) {
        if (fraction <= reported)
            return;
        reported = fraction;
        if (progress)
            progress(fraction);
    };
    // forward refers to locals of this method, so it is valid only because run blocks until the
    // download has ended.
    return ModelDownload::run(m_base, m_folder, m_files, forward, cancelled, m_options);
}
