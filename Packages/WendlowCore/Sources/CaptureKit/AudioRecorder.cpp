/*
 * Captures audio in two places that meet in the sample vector. Start, stop and discard are jobs on
 * one serial queue, which owns the engine; buffers arrive on the engine's thread in receive, which
 * appends them under m_lock. A start hands the engine a fresh Tap and waits on its semaphore for
 * the first nonzero sample. Reaching the limit queues a stop of its own, and a failure there is
 * held in m_stopFailure until the next stop reports it together with the samples.
 */
#include "AudioRecorder.h"

#include "AudioDevices.h"
#include "AudioEngine.h"
#include "RecorderStopFailure.h"
#include "SerialQueue.h"
#include "Utils/Log.h"

#include <QPromise>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <semaphore>
#include <string>
#include <utility>

// State of one start, shared by the audio thread and the waiting start; kept through the restart.
struct AudioRecorder::Tap
{
    // Still set after the restart, so onFirstAudio is not called a second time for the same start.
    std::atomic<bool> firstBuffer{false};
    // Once set, later buffers are no longer scanned and the semaphore is not released again.
    std::atomic<bool> sound{false};
    std::counting_semaphore<> soundSignal{0};
};

namespace {

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::chrono::duration<double> seconds(double value)
{
    // A negative wait becomes zero, which only checks whether sound has already come.
    return std::chrono::duration<double>(std::max(0.0, value));
}

} // namespace

AudioRecorder::AudioRecorder()
    : m_maxSamples(std::size_t(defaultMaxDuration * Recording::sampleRate))
    , m_queue(std::make_unique<SerialQueue>("com.pardu.wendlow.capture"))
{
}

AudioRecorder::~AudioRecorder()
{
    // After this no buffer arrives any more; the queue then ends with the recorder. A stream
    // that fails to stop here has no one left to tell but the log.
    run<void>([this] {
        try {
            stopEngine();
        } catch (...) {
            logStopFailure(std::current_exception());
        }
        m_engine.reset();
    }).waitForFinished();
}

template <typename T> QFuture<T> AudioRecorder::run(std::function<T()> work)
{
    // QPromise can only be moved; behind a shared_ptr the job that carries it can be copied.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_queue->async([promise, work = std::move(work)] {
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                promise->addResult(work());
        } catch (...) {
            // What went wrong reaches whoever waits for the future.
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

QFuture<std::optional<CaptureError>> AudioRecorder::start(const std::optional<QString> &microphoneID, Sink sink)
{
    return run<std::optional<CaptureError>>(
        [this, microphoneID, sink = std::move(sink)] { return startOnQueue(microphoneID, sink); });
}

QFuture<Recording> AudioRecorder::stop()
{
    return run<Recording>([this] {
        // Taking the failure out here means one stop reports it and a second stop does not. It was
        // left by the job that stopped the stream at the limit; after that job m_running is false,
        // so stopEngine below does nothing and could not report it again.
        std::optional<std::string> failure = std::exchange(m_stopFailure, std::nullopt);
        std::optional<StreamEnd> end = std::exchange(m_stopFailureEnd, std::nullopt);
        try {
            stopEngine();
        } catch (const StreamEndedEarly &ended) {
            failure = ended.what();
            end = ended.cause();
        } catch (...) {
            failure = causeOf(std::current_exception());
        }
        // Taken after the engine has stopped, so the last buffers are included, and on the failure
        // path too, where the exception carries them.
        Recording recording = takeSamples();
        if (failure)
            throw RecorderStopFailure(*failure, std::move(recording), end);
        return recording;
    });
}

void AudioRecorder::reserveRoom()
{
    // Only the pages the samples reach are ever touched, so a short dictation costs what it
    // records; a vector left to grow would copy a long one at every doubling and hold up to
    // twice its size.
    try {
        // With the default of two hours at 16 kHz this is 7200 × 16000 = 115,200,000 floats, about
        // 461 MB of address space.
        m_samples.reserve(m_maxSamples.load());
    } catch (const std::bad_alloc &) {
        qCWarning(logCapture) << "No room for the longest recording at once: the recording grows as it comes";
    }
}

Recording AudioRecorder::takeSamples()
{
    std::lock_guard lock(m_lock);
    m_sink = nullptr;
    // Handed over, not copied: the recorder keeps nothing of a recording once stopped.
    return Recording{std::exchange(m_samples, std::vector<float>())};
}

QFuture<void> AudioRecorder::discard()
{
    return run<void>([this] {
        // The samples go either way: a stream that fails to stop is only logged.
        m_stopFailure.reset();
        m_stopFailureEnd.reset();
        try {
            stopEngine();
        } catch (...) {
            logStopFailure(std::current_exception());
        }
        std::lock_guard lock(m_lock);
        // A new vector gives the reserved memory back; clear() would keep it.
        m_samples = std::vector<float>();
        m_sink = nullptr;
    });
}

double AudioRecorder::maxDuration() const
{
    return double(m_maxSamples.load()) / Recording::sampleRate;
}

void AudioRecorder::setMaxDuration(double seconds)
{
    // This also affects a recording under way, because receive reads the limit again for each
    // buffer.
    m_maxSamples.store(std::size_t(std::max(0.0, seconds) * Recording::sampleRate));
}

std::optional<MicStartReport> AudioRecorder::lastStart() const
{
    std::lock_guard lock(m_reportLock);
    return m_lastStart;
}

std::optional<quint32> AudioRecorder::deviceID(const QString &uid)
{
    if (const std::optional<AudioSource> source = AudioDevices::current().input(uid))
        return source->index;
    return std::nullopt;
}

bool AudioRecorder::hasSound(const float *samples, std::size_t count)
{
    // Negative zero compares equal to zero and so counts as silence, as does an empty buffer.
    return std::any_of(samples, samples + count, [](float sample) { return sample != 0.0f; });
}

std::optional<CaptureError> AudioRecorder::startOnQueue(const std::optional<QString> &microphoneID, Sink sink)
{
    // Taken before the old stream is stopped and the device looked up, so the report counts both
    // as part of the start.
    const Clock::time_point mark = Clock::now();
    {
        std::lock_guard lock(m_reportLock);
        m_lastStart.reset();
    }
    // A failure left by an earlier recording must not make the stop of this one fail.
    m_stopFailure.reset();
    m_stopFailureEnd.reset();
    try {
        // Only a start without a stop before it finds a stream still running.
        stopEngine();
    } catch (...) {
        logStopFailure(std::current_exception());
    }
    {
        // All of this is in place before the engine starts, so the first buffer already finds the
        // new sink. If m_full stayed true after a recording that hit its limit, receive would drop
        // every buffer of this one.
        std::lock_guard lock(m_lock);
        m_samples.clear();
        reserveRoom();
        m_full = false;
        m_sink = std::move(sink);
    }

    AudioDevices &devices = AudioDevices::current();
    const std::optional<AudioSource> device = devices.inputOrDefault(microphoneID);
    if (!device) {
        // A list that came back empty because the server did not answer is not a missing microphone.
        if (!devices.answers() || !devices.defaultSourceName()) {
            qCCritical(logCapture) << "The sound server does not answer: nothing to record from";
            return CaptureError::soundServerDown;
        }
        qCCritical(logCapture) << "No microphone to record from";
        return CaptureError::noMicrophone;
    }

    // A stream that died (its source went away, the server restarted) cannot be reused either.
    const std::optional<QString> engineSource = microphoneID ? std::optional<QString>(device->name) : std::nullopt;
    // The index is compared, not the name: a source that was reloaded under the same name has a
    // new index and needs a new stream.
    if (!m_engine || !m_engineDevice || *m_engineDevice != device->index || !m_engine->isUsable()) {
        m_engine.reset();
        // With a microphone chosen, the stream is bound to the name that was found, which is the
        // default's when the chosen one is not connected. Without a choice no name is passed.
        makeEngine(devices, engineSource);
        m_engineDevice = device->index;
    }

    // A new Tap for each start also marks the recording: a limit job still queued for an earlier
    // one sees that m_tap differs and leaves this stream alone.
    auto tap = std::make_shared<Tap>();
    m_tap = tap;
    if (const std::optional<CaptureError> error = begin(tap, mark, *device))
        return error;
    // This wait holds up the queue, so a stop issued meanwhile runs only after the start has
    // finished, by default up to 0.6 + 2.0 seconds of waiting later.
    if (tap->soundSignal.try_acquire_for(seconds(firstWait())))
        return std::nullopt;

    try {
        stopEngine();
    } catch (...) {
        logStopFailure(std::current_exception());
        // stopEngine dropped the engine when it threw, and begin needs one to call.
        makeEngine(devices, engineSource);
    }
    // The same Tap is used again, so sound that arrived just after the first wait ran out has
    // already released the semaphore and the second wait returns at once. Samples from the first
    // attempt stay in the recording.
    if (const std::optional<CaptureError> error = begin(tap, mark, *device))
        return error;
    // The result is ignored on purpose: a microphone that stays silent is no error, and capture
    // goes on.
    tap->soundSignal.try_acquire_for(seconds(retryWait()));
    return std::nullopt;
}

void AudioRecorder::makeEngine(AudioDevices &devices, const std::optional<QString> &source)
{
    m_engine = devices.makeEngine(source);
    // This runs on the engine's thread, so it leaves the queue's state alone. m_running stays
    // true, and the next stopEngine therefore still calls the engine's stop, which can then report
    // how the stream ended.
    m_engine->setEnded([this](StreamEnd cause) {
        qCWarning(logCapture, "The microphone stream ended by itself: %s",
                  cause == StreamEnd::soundServerStopped ? "the sound server stopped" : "its source went away");
        if (onStreamEnded)
            onStreamEnded(cause);
    });
}

std::optional<CaptureError> AudioRecorder::begin(const std::shared_ptr<Tap> &tap, Clock::time_point mark,
                                                 const AudioSource &device)
{
    // Leaves no engine, so the next start builds one, and no report, even when the first attempt
    // of this start had filled it in. m_running is already false, since startOnQueue calls
    // stopEngine before either call to begin.
    const auto fail = [this] {
        m_engine.reset();
        std::lock_guard lock(m_reportLock);
        m_lastStart.reset();
        return CaptureError::noMicrophone;
    };
    if (device.sampleRate == 0 || device.channels == 0) {
        qCCritical(logCapture) << "The microphone has no usable input format";
        return fail();
    }
    const Clock::time_point t0 = Clock::now();
    // The handler holds the Tap by value, which keeps it alive for late buffers even after m_tap
    // has moved on.
    const bool started = m_engine->start([this, tap](const float *samples, std::size_t count) {
        receive(tap, samples, count);
    });
    if (!started) {
        qCCritical(logCapture) << "The microphone stream did not start";
        return fail();
    }
    const Clock::time_point t1 = Clock::now();
    {
        std::lock_guard lock(m_reportLock);
        if (!m_lastStart) {
            m_lastStart = MicStartReport{device.displayName(), device.transport, secondsBetween(mark, t0),
                                         secondsBetween(t0, t1), false};
        } else {
            // Only the time inside the second start call is added: 40 ms and then 30 ms give 70
            // ms, without the wait for sound between them.
            m_lastStart->engineStart += secondsBetween(t0, t1);
            m_lastStart->restarted = true;
        }
    }
    // Buffers may arrive before this line, but a limit job they queue runs only after this start,
    // so it finds the flag set.
    m_running = true;
    return std::nullopt;
}

void AudioRecorder::stopEngine()
{
    // Makes repeated stops harmless, such as the user's stop after the one at the limit.
    if (!m_running || !m_engine)
        return;
    // Cleared before the call, so a stop that throws does not leave the recorder marked as
    // running.
    m_running = false;
    try {
        m_engine->stop();
    } catch (...) {
        // A stream that did not stop is not used again; the next start makes a new one.
        m_engine.reset();
        throw;
    }
}

std::string AudioRecorder::causeOf(const std::exception_ptr &failure)
{
    // Rethrowing is the way to get at the type and text behind an exception_ptr.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "the stream failed to stop";
    }
}

void AudioRecorder::logStopFailure(const std::exception_ptr &failure)
{
    qCCritical(logCapture, "The microphone stream did not stop: %s", causeOf(failure).c_str());
}

double AudioRecorder::recordedSeconds() const
{
    std::lock_guard lock(m_lock);
    // Falls to 0 once stop or discard has taken the samples; 8000 samples at 16 kHz read as 0.5.
    return double(m_samples.size()) / double(Recording::sampleRate);
}

// Runs on the engine's thread. The callbacks are called with m_lock released, so they may ask for
// recordedSeconds, which takes the same lock.
void AudioRecorder::receive(const std::shared_ptr<Tap> &tap, const float *samples, std::size_t count)
{
    if (!tap->firstBuffer.exchange(true) && onFirstAudio)
        onFirstAudio();
    // Done before the check of m_full, so a waiting start is woken even when the recording takes
    // no more samples.
    if (!tap->sound.load() && hasSound(samples, count)) {
        tap->sound.store(true);
        tap->soundSignal.release();
    }

    std::size_t accepted = 0;
    bool reachedLimit = false;
    Sink sink;
    {
        std::lock_guard lock(m_lock);
        if (m_full)
            return;
        const std::size_t limit = m_maxSamples.load();
        // With a limit of 160,000 and 159,900 samples held, a buffer of 480 gives 100. The
        // comparison comes first because the subtraction is unsigned and would wrap to a huge
        // number if the limit had been lowered below what is already held.
        accepted = std::min(count, limit > m_samples.size() ? limit - m_samples.size() : 0);
        m_samples.insert(m_samples.end(), samples, samples + accepted);
        if (m_samples.size() >= limit) {
            // Later buffers return early from now on, so the limit is handled once per recording.
            m_full = true;
            reachedLimit = true;
        }
        // Copied under the lock so that it can be called without it, even if m_sink is cleared
        // meanwhile.
        sink = m_sink;
    }
    if (accepted > 0 && sink)
        sink(samples, accepted);
    if (accepted > 0 && onLevel) {
        float level = 0.0f;
        for (std::size_t i = 0; i < accepted; ++i)
            level = std::max(level, std::fabs(samples[i]));
        onLevel(std::min(level, 1.0f));
    }
    if (reachedLimit) {
        qCInfo(logCapture) << "Recording reached its longest length; capture stopped";
        // The engine belongs to the queue, so the stop is handed over instead of made here. If the
        // user's stop ran first, m_running is false and stopEngine does nothing.
        m_queue->async([this, tap] {
            if (m_tap != tap)
                return;
            try {
                stopEngine();
            } catch (const StreamEndedEarly &ended) {
                // The stop that follows reports it, with the samples kept up to the limit.
                logStopFailure(std::current_exception());
                // Kept because the stop that follows finds nothing running and could not learn
                // this from the engine.
                m_stopFailure = ended.what();
                m_stopFailureEnd = ended.cause();
            } catch (...) {
                logStopFailure(std::current_exception());
                m_stopFailure = causeOf(std::current_exception());
            }
        });
        // The stream's stop may still be waiting in the queue here, but m_full already keeps the
        // samples from growing.
        if (onLimitReached)
            onLimitReached();
    }
}
