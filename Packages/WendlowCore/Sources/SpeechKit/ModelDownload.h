#pragma once

#include "DownloadError.h"
#include "ModelManifest.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct ModelDownloadOptions
{
    // A transfer that receives nothing for this long fails with a time-out.
    int stallTimeoutMs = 30000;
    // Asked before the download and after a network failure; default NetworkState.
    std::function<bool(const QUrl &)> isOffline;
    // Verified files take their real names in the model folder itself, one by one, each one
    // recorded in the folder's marker as it passes; a folder with every file recorded counts as
    // complete: no staging folder. The temporary file of the one file in flight sits beside them.
    bool inPlace = false;
};

// Downloads the files of one model from the model library into its folder, one file at a time.
// Each file arrives under a temporary name in a staging folder beside the model folder, is
// checked by size and SHA-256 and only then takes its real name; when all files are there the
// staging folder becomes the model folder and the completion marker is written last. So the
// model folder holds a complete verified model or nothing. Verified files of an interrupted
// download stay in the staging folder and are not fetched again; an interrupted file starts
// again from its first byte.
//
// Files placed by hand where the model's files go (in a model folder without a marker, or, in
// place, files the marker does not name) are checked first, by size and hash as a downloaded file
// is: those that pass are taken and not fetched, and those that fail are deleted and end the
// download with one refusal that names them all (refusedCopies; the first one's verification
// error when one of them could not be deleted). With every file taken, nothing is fetched and
// the network is not asked for.
//
// The model folder's path ends in a name of its own ("…/models/name"), and everything the download
// deletes lies strictly inside the folder that holds it, the models folder. A manifest that does
// not name its place with plain names (ModelManifest::namingProblem) or a folder without a name
// of its own is refused before anything on disk is touched.
//
// Lives in the thread that creates it and needs that thread's event loop.
class ModelDownload : public QObject
{
    Q_OBJECT

public:
    using Options = ModelDownloadOptions;

    ModelDownload(const QUrl &base, const QString &folder, const ModelManifest &manifest,
                  Options options = {}, QObject *parent = nullptr);
    ~ModelDownload() override;

    void start();
    void cancel();

    bool isRunning() const { return m_running; }
    // After finished(): none when the model folder is complete.
    const std::optional<DownloadError> &error() const { return m_error; }

    static QString stagingFolder(const QString &folder);
    // The name a file has while it arrives.
    static QString partName(const QString &name);

    // Runs a whole download in the calling thread with a local event loop. `progress` gets the
    // fraction of the model's bytes; `cancelled` is polled and ends the download when true.
    static std::optional<DownloadError> run(const QUrl &base, const QString &folder,
                                            const ModelManifest &manifest,
                                            const std::function<void(double)> &progress,
                                            const std::function<bool()> &cancelled,
                                            Options options = {});

Q_SIGNALS:
    void progress(double fraction);
    void finished();

private:
    QList<ModelFile> placedFiles() const;
    bool hasPlacedFiles() const;
    std::optional<DownloadError> takePlacedFiles();
    bool hasEveryFile() const;
    void nextFile();
    void readAvailable();
    bool consume(QNetworkReply *reply);
    void fileFinished();
    void install();
    bool writeStagingManifest(const QString &path);
    void fail(const DownloadError &error);
    void succeed();
    bool writeAll(const char *data, qint64 size);
    void closePart();
    bool checkStatus(QNetworkReply *reply);
    void reportProgress();

    QUrl m_base;
    QString m_folder;
    QString m_modelsFolder; // the one that holds m_folder; empty when the path names none
    QString m_staging;
    ModelManifest m_manifest;
    Options m_options;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    int m_index = -1;
    int m_fd = -1;
    qint64 m_received = 0;
    qint64 m_done = 0;
    std::optional<ContentHash> m_hash;
    bool m_running = false;
    bool m_cancelled = false;
    std::optional<DownloadError> m_failure; // a failure found while the reply was still open
    std::optional<DownloadError> m_error;
};
