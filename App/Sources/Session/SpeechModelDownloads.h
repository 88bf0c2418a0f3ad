#pragma once

#include "Session/SpeechModelFiles.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"
#include "TextKit/TimeRemaining.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The speech model's preload, its downloads (the setup's of the chosen model, and Settings' of
// any other) and the removal of one that is not chosen. Lives on the main thread; every change
// of what it shows emits changed().
class SpeechModelDownloads final : public QObject
{
    Q_OBJECT

public:
    // `modelArrived` runs once a model may have come onto the disk: after a preload, and after a
    // download that was not cancelled.
    SpeechModelDownloads(Transcriber &transcriber, SpeechModelFiles files, std::function<void()> modelArrived);

    void preload();
    void startDownload(SpeechModel model);
    void downloadModel();
    void cancelDownload();
    void remove(SpeechModel model);

    // The setup's download of the chosen model.
    std::optional<Transcriber::DownloadStage> modelStage() const { return m_modelStage; }
    std::optional<DownloadProblem> modelDownloadProblem() const { return m_modelDownloadProblem; }
    bool modelDownloadCancelled() const { return m_modelDownloadCancelled; }
    // Settings' download of any model.
    std::optional<SpeechModel> failedDownload() const { return m_failedDownload; }
    std::optional<DownloadProblem> failedDownloadProblem() const { return m_failedDownloadProblem; }
    std::optional<SpeechModel> downloadingModel() const { return m_downloadingModel; }
    double modelProgress() const { return m_modelProgress; }
    QString modelTimeLeft() const { return m_modelTimeLeft; }
    // How many times a model came onto or left the disk (tests).
    int modelsChanged() const { return m_modelsChanged; }
    // Whether a model's files are complete, by the same check the downloads use.
    bool isDownloaded(SpeechModel model) const { return m_files.isDownloaded(model); }

Q_SIGNALS:
    void changed();

private:
    void runDownload(SpeechModel model, int number, bool firstRun);
    void track(double fraction);
    std::optional<DownloadProblem> spaceProblem() const;

    Transcriber &m_transcriber;
    SpeechModelFiles m_files;
    std::function<void()> m_modelArrived;
    std::optional<Transcriber::DownloadStage> m_modelStage;
    std::optional<DownloadProblem> m_modelDownloadProblem;
    bool m_modelDownloadCancelled = false;
    std::optional<SpeechModel> m_failedDownload;
    std::optional<DownloadProblem> m_failedDownloadProblem;
    std::optional<SpeechModel> m_downloadingModel;
    double m_modelProgress = 0;
    QString m_modelTimeLeft;
    TimeRemaining m_estimate;
    int m_modelsChanged = 0;
    std::optional<QFuture<void>> m_downloadTask;
    std::function<void()> m_cancelDownloadRun;
    int m_downloadGeneration = 0;
};
