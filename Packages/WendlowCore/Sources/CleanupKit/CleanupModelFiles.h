#pragma once

#include "SpeechKit/DownloadError.h"
#include "SpeechKit/ModelDownload.h"
#include "SpeechKit/ModelManifest.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The cleanup model's folder and its files: the table of the files with their exact sizes and
// content hashes at one pinned revision, whether they are installed, whether this computer can
// run the model, their removal and their download.
//
// The model folder holds the table's files directly, the marker that records each file that
// passed its checks and, during a download, the temporary file of the one file in flight. Every
// file arrives under a temporary name, is checked by its size and hash and only then takes its
// real name and its line in the marker. Files are fetched one at a time in table order; a file
// that is there as recorded is not fetched again, one that changed since is fetched again. A file
// placed there by hand (not in the marker) is checked by size and hash at the next download,
// which takes it or refuses it.
class CleanupModelFiles
{
public:
    static constexpr auto repo = "mlx-community/Qwen3-4B-Instruct-2507-4bit";
    static constexpr auto revision = "50d427756c6b1b2fe0c0a10f67fbda1fc8e82c1b";
    static constexpr auto folderName = "Qwen3-4B-Instruct-2507-4bit";
    static constexpr auto sizeDescription = "2.3 GB";
    // The model runs only with at least 15 GiB of physical memory (the text speaks of 16 GB).
    static constexpr qint64 memoryRequired = 16106127360;
    static constexpr auto notEnoughMemory = "It needs at least 16 GB of memory, and this computer has less.";

    // The eleven files of the model, in download order.
    static const ModelManifest &standardFiles();

    // The model folder of the data folder ("Models/Qwen3-4B-Instruct-2507-4bit"), the standard
    // files and the model library's address (a setting).
    CleanupModelFiles();
    // Another folder, table and address (tests use a loopback server and a small table).
    CleanupModelFiles(QString folder, ModelManifest files, QUrl base, ModelDownloadOptions options = {});

    const QString &folder() const { return m_folder; }
    const ModelManifest &files() const { return m_files; }
    const QUrl &base() const { return m_base; }

    // True when the file is in the model folder with exactly that size.
    bool isComplete(const QString &name, qint64 bytes) const;
    // Every file of the table is complete and recorded as verified (never hashes).
    bool isDownloaded() const;
    // A file of the table lies in the folder and the marker does not name it: placed by hand.
    bool hasPlacedFiles() const;
    // Bytes of the files that are already complete.
    qint64 bytesOnDisk() const;

    // True when the file's content has the file's hash (read 8 MiB at a time).
    static bool matches(const QString &path, const ModelFile &file);
    // Checks every file of the table by its hash and deletes each one that does not match, so
    // that the next download fetches it again. True when every file matched.
    bool verifyInstalled() const;

    // Why this computer cannot run the model, or none.
    static std::optional<QString> unavailableReason();
    static std::optional<QString> unavailableReason(std::optional<qint64> physicalMemory);
    // Physical memory of this computer in bytes, none when it cannot be read.
    static std::optional<qint64> physicalMemory();

    // Deletes the table's files, their partial files and the marker from the model folder, and the folder
    // once it is empty; false when that failed or the folder is not a real folder inside its
    // parent (it does not exist, or it is a symbolic link: its target is left alone).
    bool remove() const;

    // Fetches every file that is not complete, blocking the calling thread (never the main
    // thread; it runs its own event loop). `progress` gets the fraction of the table's bytes
    // that are on disk, from the calling thread; `cancelled` is polled. None on success.
    std::optional<DownloadError> download(const std::function<void(double)> &progress,
                                          const std::function<bool()> &cancelled) const;

private:
    QString m_folder;
    ModelManifest m_files;
    QUrl m_base;
    ModelDownloadOptions m_options;
};
