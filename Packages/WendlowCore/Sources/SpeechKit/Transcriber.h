#pragma once

#include "ModelDownload.h"
#include "ModelManifest.h"
#include "SpeechEngine.h"
#include "SpeechError.h"
#include "SpeechModel.h"

#include <QFuture>
#include <QHash>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The worker that owns the one loaded speech recogniser. It downloads a model when its files are
// missing, loads it, and turns 16 kHz mono samples into text, off the caller's thread.
//
// Every operation returns at once with a QFuture; failures travel in it as SpeechFailure (or, for
// an engine that cannot be used at all, EngineFailure), rethrown by result() and
// waitForFinished(). Cancelling the future of prepare() is the cancellation of that caller:
// a download shared by several callers stops when all of them have cancelled, and a cancelled
// future finishes only once the download has ended and cleaned up.
//
// Recognitions run one at a time. Preparations run beside them: two prepare() calls for one
// model share one download and one load. unload() never frees a recogniser that a recognition
// is using; the recogniser goes when its last user lets go.
class Transcriber
{
public:
    struct DownloadStage
    {
        enum Kind { downloading, preparing };
        Kind kind = downloading;
        double fraction = 0; // for downloading, 0 to 1

        static DownloadStage downloadingAt(double fraction) { return {downloading, fraction}; }
        static DownloadStage preparingStage() { return {preparing, 0}; }

        friend bool operator==(const DownloadStage &a, const DownloadStage &b)
        {
            return a.kind == b.kind && (a.kind == preparing || a.fraction == b.fraction);
        }
    };
    // May be called on any thread; callers move to their own thread themselves.
    using Progress = std::function<void(const DownloadStage &)>;

    // Where a model's files live and what they must be.
    struct ModelLocation
    {
        QString folder;
        ModelManifest manifest;
    };
    using Locator = std::function<ModelLocation(SpeechModel)>;

    // The sherpa-onnx engine, the pinned models in SpeechModel's folders, the model library's
    // base address read at each download.
    Transcriber();
    // For tests and benchmarks: another engine, other model folders, another base address.
    Transcriber(std::shared_ptr<SpeechEngine> engine, Locator locator = {}, QUrl base = {});
    ~Transcriber();

    Transcriber(const Transcriber &) = delete;
    Transcriber &operator=(const Transcriber &) = delete;

    QFuture<void> prepare(SpeechModel model, Progress progress = {});
    QFuture<QString> transcribe(std::vector<float> samples, SpeechModel model);
    // The same for samples that the caller holds as well: they are read where they are, never
    // copied.
    QFuture<QString> transcribe(std::shared_ptr<const std::vector<float>> samples, SpeechModel model);
    // Drops the recogniser when it was built for `model`; otherwise nothing changes.
    void unload(SpeechModel model);

    std::optional<SpeechModel> loaded() const;
    bool hasManager() const;

    // Threads of each recognition; the machine's physical cores, at most 8, unless set.
    int threadCount() const;
    void setThreadCount(int threads);
    void setDownloadOptions(const ModelDownload::Options &options);

private:
    struct Preparation;

    void runPreparation(const std::shared_ptr<Preparation> &preparation);
    QString runTranscription(const std::vector<float> &samples, SpeechModel model);
    ModelLocation locate(SpeechModel model) const;

    std::shared_ptr<SpeechEngine> m_engine;
    Locator m_locator;
    QUrl m_base;

    mutable std::mutex m_mutex;
    std::shared_ptr<SpeechRecognizer> m_manager;
    std::optional<SpeechModel> m_loaded;
    QHash<SpeechModel, std::shared_ptr<Preparation>> m_preparing;
    int m_threads;
    ModelDownload::Options m_downloadOptions;
    std::atomic_bool m_closing{false};

    QThreadPool m_preparePool;
    QThreadPool m_recognitionPool;
};
