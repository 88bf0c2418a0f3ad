#pragma once

#include "CleanupEngine.h"
#include "CleanupModelFiles.h"
#include "SpeechKit/DownloadError.h"
#include "TextKit/TimeRemaining.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The one object that tracks the optional cleanup model ("AI cleanup") for the whole
// application: installed, downloading and how far, the last download failure, the time left and
// why this computer cannot run it. It starts, cancels and resumes the download of the model
// files, deletes them, and owns the engine that runs the model.
//
// Lives on the main thread; its published state changes only there. The file work (download,
// deletion, the check after a failed load) runs on one background thread, one task after
// another, so a new download after a cancel waits for the old task to end and for the deletion
// of the folder that follows it.
class Cleanup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isDownloaded READ isDownloaded NOTIFY isDownloadedChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY isDownloadingChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    // Empty when there is none.
    Q_PROPERTY(QString downloadError READ downloadError NOTIFY downloadErrorChanged)
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY timeLeftChanged)
    // Empty when this computer can run the model.
    Q_PROPERTY(QString unavailableDescription READ unavailableDescription CONSTANT)

public:
    static constexpr auto downloadWantedKey = "cleanupDownloadWanted";
    static constexpr auto settingsSource = "Settings button";
    static constexpr auto launchSource = "launch resume";
    static constexpr auto placedSource = "files placed by hand";

    struct Options
    {
        CleanupModelFiles files;
        CleanupContainer::Loader loader = CleanupContainer::runtime();
        // Free bytes on the volume of a path; none when unknown.
        std::function<std::optional<qint64>(const QString &)> freeSpace;
        std::optional<qint64> physicalMemory = CleanupModelFiles::physicalMemory();
    };

    // The single instance, made on first use with the standard files and runtime.
    static Cleanup &shared();

    explicit Cleanup(Options options, QObject *parent = nullptr);
    ~Cleanup() override;

    static QString downloadSizeDescription() { return QString::fromLatin1(CleanupModelFiles::sizeDescription); }

    bool isDownloaded() const { return m_isDownloaded; }
    bool isDownloading() const { return m_isDownloading; }
    double downloadProgress() const { return m_downloadProgress; }
    QString downloadError() const { return m_downloadError; }
    QString timeLeft() const { return m_timeLeft; }
    QString unavailableDescription() const { return m_unavailableDescription; }
    CleanupEngine &engine() { return *m_engine; }
    const CleanupModelFiles &files() const { return m_files; }

    void startDownload(const QString &source);
    void cancelDownload();
    // Unloads the model and deletes its files; the future ends when that is done. A running
    // download is cancelled first.
    QFuture<void> remove();
    // Loads the model in the background when it is installed and can run here.
    void preload();
    // At launch: continues a download that was wanted and did not finish, or checks files of the
    // model placed into its folder by hand (a download that fetches what is still missing).
    void resumeIfNeeded();

Q_SIGNALS:
    void isDownloadedChanged();
    void isDownloadingChanged();
    void downloadProgressChanged();
    void downloadErrorChanged();
    void timeLeftChanged();
    // Published state changed (after each of the signals above).
    void changed();

private:
    // Sets a published field; when it changed, emits its signal and then changed().
    void setDownloaded(bool value);
    void setDownloading(bool value);
    void setProgress(double value);
    void setError(const QString &value);
    void setTimeLeft(const QString &value);
    void reportProgress(quint64 generation, double fraction);
    void finishDownload(quint64 generation, const std::optional<DownloadError> &error);
    void stopDownloadTask();
    QFuture<bool> deleteFolder();
    void checkFilesAfterLoadFailure();
    static void setWanted(bool wanted);

    CleanupModelFiles m_files;
    std::function<std::optional<qint64>(const QString &)> m_freeSpace;
    bool m_isDownloaded = false;
    bool m_isDownloading = false;
    double m_downloadProgress = 0;
    QString m_downloadError;
    QString m_timeLeft;
    TimeRemaining m_estimate;
    QString m_unavailableDescription;
    std::unique_ptr<CleanupEngine> m_engine;
    // The running download task: its generation and its cancel flag.
    quint64 m_downloadGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    int m_pendingDeletions = 0;
    bool m_filesCheckedAfterLoadFailure = false;
    QThreadPool m_fileWork;
};
