// The memory a long dictation holds, on the session's own path (run under scripts/desktop-session):
// the real recorder, journal, session and transcriber, with a stream that delivers its buffers
// as the sound server does, only faster than real time (FedMicrophone), and a recogniser that
// answers at once (SilentSpeech), so that only the recording's own copies count.
// Counters, in MiB: resident memory per recorded minute while listening; for the longest
// dictation (two hours), resident memory when it reaches its limit and the peak until then, the
// peak from its start until the session is idle again, the recording's own size, and what the
// idle session still holds once it is over.
#include "CaptureKit/AudioRecorder.h"
#include "CaptureKit/Microphones.h"
#include "CaptureKit/Recording.h"
#include "Session/DictationSession.h"
#include "FedMicrophone.h"
#include "ResidentMemory.h"
#include "SilentSpeech.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

struct Road
{
    QTemporaryDir models;
    FedMicrophone devices;
    std::unique_ptr<ModelContainer> container = WendlowStore::container(true);
    std::unique_ptr<DictationSession> session;

    Road()
    {
        AudioDevices::setForTesting(&devices);
        Microphones::setChosen(FedMicrophone::source);
        DictationSession::Parts parts = SilentSpeech::sessionParts(models.filePath(QStringLiteral("parakeet-v3")));
        session = std::make_unique<DictationSession>(container->mainContext(), std::move(parts));
    }

    // Starts a dictation of `seconds` of audio; false when it did not start.
    bool listen(double seconds)
    {
        devices.delivered = 0;
        devices.frames = std::size_t(seconds * Recording::sampleRate);
        session->start(DictationSession::StartedBy::toggle);
        return QTest::qWaitFor([&] { return session->phase() == DictationSession::Phase::listening && devices.delivered > 0; },
                       20000);
    }
    bool delivered(double seconds, int timeoutMs)
    {
        const auto frames = std::size_t(seconds * Recording::sampleRate);
        return QTest::qWaitFor([&] { return devices.delivered >= frames; }, timeoutMs);
    }
    bool idle(int timeoutMs)
    {
        return QTest::qWaitFor([&] { return session->phase() == DictationSession::Phase::idle; }, timeoutMs);
    }
};

Road &road()
{
    // Left to the end of the process: its workers must not outlive the application.
    static Road *shared = new Road;
    return *shared;
}

constexpr double audioMbPerMinute = 60.0 * Recording::sampleRate * sizeof(float) / (1024.0 * 1024.0);
constexpr int boundMs = 10 * 60 * 1000;

// The longest dictation: listening until the recorder's limit ends it, then transcribed.
void BM_LongestDictation(benchmark::State &state)
{
    Road &r = road();
    const double limit = AudioRecorder::defaultMaxDuration;
    for (auto _ : state) {
        // Measured first, from a session that has held no recording yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double before = ResidentMemory::now();
        ResidentMemory::resetPeak();
        if (!r.listen(limit + 60) || !r.delivered(limit - 1, boundMs)) {
            state.SkipWithError("the dictation did not reach its limit");
            return;
        }
        const double listening = ResidentMemory::now();
        const double listeningPeak = ResidentMemory::peak();
        // The limit stops it; the session then transcribes what was recorded.
        if (!r.idle(boundMs)) {
            state.SkipWithError("the dictation did not end");
            return;
        }
        // What the session's finished steps still hold goes as the program's own loop lets it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["listening_mb"] = listening - before;
        state.counters["listening_peak_mb"] = listeningPeak - before;
        state.counters["peak_mb"] = ResidentMemory::peak() - before;
        state.counters["audio_mb"] = audioMbPerMinute * limit / 60.0;
        state.counters["after_mb"] = ResidentMemory::now() - before;
    }
}
BENCHMARK(BM_LongestDictation)->Unit(benchmark::kSecond)->Iterations(1);

// Resident memory while listening, per minute recorded: between the 5th and the 35th minute.
void BM_ResidentPerRecordedMinute(benchmark::State &state)
{
    Road &r = road();
    for (auto _ : state) {
        if (!r.listen(40 * 60) || !r.delivered(5 * 60, boundMs)) {
            state.SkipWithError("the dictation did not start");
            return;
        }
        const double at5 = ResidentMemory::now();
        if (!r.delivered(35 * 60, boundMs)) {
            state.SkipWithError("the stream stalled");
            return;
        }
        const double at35 = ResidentMemory::now();
        r.session->cancel();
        r.idle(boundMs);
        state.counters["resident_mb_per_minute"] = (at35 - at5) / 30.0;
        state.counters["audio_mb_per_minute"] = audioMbPerMinute;
    }
}
BENCHMARK(BM_ResidentPerRecordedMinute)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
