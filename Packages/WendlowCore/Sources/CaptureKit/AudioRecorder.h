#pragma once

#include "CaptureError.h"
#include "MicStartReport.h"
#include "Recording.h"
#include "StreamEnd.h"

#include <QFuture>
#include <QString>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AudioDevices;
class AudioEngine;
struct AudioSource;
class SerialQueue;

// Records the chosen microphone as 16 kHz mono float samples. Every stream operation runs on
// the recorder's own serial queue "com.pardu.wendlow.capture"; start, stop and discard return
// futures that finish there, strictly in the order they were issued. The stream is kept
// between dictations while the device stays the same. A start waits up to `firstWait` for the
// first sound, restarts the stream once when none came, and then waits up to `retryWait`.
class AudioRecorder
{
public:
    AudioRecorder();
    // Stops capture and waits for it; a stream that fails to stop then is logged, never thrown.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Called on the audio thread with every sample the recording takes, as it takes it.
    using Sink = std::function<void(const float *samples, std::size_t count)>;

    // Starts capture from the microphone with this id (source name), or the server's default
    // source when none is given or it is not connected. The result is the error, if any. The
    // sink, when given, sees the samples of this recording until the next stop, discard or start.
    QFuture<std::optional<CaptureError>> start(const std::optional<QString> &microphoneID, Sink sink = {});
    // Stops capture and hands over every sample since the last start; a second stop has none.
    // When the stream ended before the stop (or failed to stop), the future fails with a
    // RecorderStopFailure that holds them.
    QFuture<Recording> stop();
    // Stops capture like stop and drops the samples.
    QFuture<void> discard();

    // Called on the audio thread: the level (peak, 0…1) of each buffer, and once per start the
    // first buffer, silent or not. Set before the first start and left alone afterwards.
    std::function<void(float level)> onLevel;
    std::function<void()> onFirstAudio;
    // Called on the audio thread when a recording reached maxDuration and capture stopped by itself.
    std::function<void()> onLimitReached;
    // Called on the audio thread when the stream of a recording ended by itself: the sound
    // server stopped or the microphone went away. The stop that follows fails with the samples.
    std::function<void(StreamEnd cause)> onStreamEnded;

    double firstWait() const { return m_firstWait.load(); }
    void setFirstWait(double seconds) { m_firstWait.store(seconds); }
    double retryWait() const { return m_retryWait.load(); }
    void setRetryWait(double seconds) { m_retryWait.store(seconds); }
    // The longest recording kept; beyond it capture stops and the samples so far stay.
    double maxDuration() const;
    void setMaxDuration(double seconds);

    // The timing of the latest start; none from the beginning of a start until its stream started.
    std::optional<MicStartReport> lastStart() const;
    // Seconds of audio the recording since the last start holds so far. Safe from any thread.
    double recordedSeconds() const;

    // The server's id of the connected microphone with this id (source name), or none.
    static std::optional<quint32> deviceID(const QString &uid);
    // True at the first sample that is not exactly zero.
    static bool hasSound(const float *samples, std::size_t count);

    static constexpr double defaultMaxDuration = 2 * 60 * 60;

private:
    struct Tap;
    using Clock = std::chrono::steady_clock;

    template <typename T> QFuture<T> run(std::function<T()> work);
    std::optional<CaptureError> startOnQueue(const std::optional<QString> &microphoneID, Sink sink);
    // A new stream for the source, whose own end reaches onStreamEnded.
    void makeEngine(AudioDevices &devices, const std::optional<QString> &source);
    std::optional<CaptureError> begin(const std::shared_ptr<Tap> &tap, Clock::time_point mark,
                                      const AudioSource &device);
    // Stops a running stream; nothing when none runs. When the stream fails to stop it throws
    // what the stream threw, and the stream is dropped.
    void stopEngine();
    static std::string causeOf(const std::exception_ptr &failure);
    static void logStopFailure(const std::exception_ptr &failure);
    // Room for the longest recording, so that the samples are never moved while it grows.
    // Called with m_lock held.
    void reserveRoom();
    Recording takeSamples();
    void receive(const std::shared_ptr<Tap> &tap, const float *samples, std::size_t count);

    // Only touched on the queue.
    std::unique_ptr<AudioEngine> m_engine;
    std::optional<quint32> m_engineDevice;
    bool m_running = false;
    std::shared_ptr<Tap> m_tap;
    // Why the stream failed to stop by itself at the recording limit, for the stop that follows.
    std::optional<std::string> m_stopFailure;
    std::optional<StreamEnd> m_stopFailureEnd;

    mutable std::mutex m_lock; // guards m_samples, m_sink and m_full
    std::vector<float> m_samples;
    Sink m_sink;
    bool m_full = false;
    std::atomic<std::size_t> m_maxSamples;

    mutable std::mutex m_reportLock;
    std::optional<MicStartReport> m_lastStart;

    std::atomic<double> m_firstWait{0.6};
    std::atomic<double> m_retryWait{2.0};

    std::unique_ptr<SerialQueue> m_queue;
};
