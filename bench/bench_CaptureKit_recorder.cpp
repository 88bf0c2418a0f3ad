// The recorder on the test desktop's sine source: time from start to the first audio buffer
// (with the kept stream and with a fresh one), and the CPU the recorder costs per second of audio.
#include "CaptureKit/AudioRecorder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

namespace {

const QString sine = QStringLiteral("wendlow_sine");

using SteadyClock = std::chrono::steady_clock;

struct FirstAudio
{
    std::atomic<bool> arrived{false};
    std::atomic<SteadyClock::rep> at{0};

    void attach(AudioRecorder &recorder)
    {
        recorder.onFirstAudio = [this] {
            at = SteadyClock::now().time_since_epoch().count();
            arrived = true;
        };
    }

    // Seconds from `from` to the first buffer, or a negative value when none came.
    double waitSince(SteadyClock::time_point from)
    {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(10);
        while (!arrived && SteadyClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!arrived)
            return -1;
        const SteadyClock::time_point when{SteadyClock::duration(at.load())};
        return std::chrono::duration<double>(when - from).count();
    }
};

bool timeOneStart(benchmark::State &state, AudioRecorder &recorder, FirstAudio &first)
{
    first.arrived = false;
    const SteadyClock::time_point from = SteadyClock::now();
    if (recorder.start(sine).result()) {
        state.SkipWithError("the sine source did not start");
        return false;
    }
    const double seconds = first.waitSince(from);
    if (seconds < 0) {
        state.SkipWithError("no audio arrived");
        return false;
    }
    state.SetIterationTime(seconds);
    recorder.stop().waitForFinished();
    return true;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

static void BM_StartToFirstAudio_KeptStream(benchmark::State &state)
{
    AudioRecorder recorder;
    FirstAudio first;
    first.attach(recorder);
    recorder.start(sine).waitForFinished();
    recorder.stop().waitForFinished();
    for (auto _ : state) {
        if (!timeOneStart(state, recorder, first))
            return;
    }
}
BENCHMARK(BM_StartToFirstAudio_KeptStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_StartToFirstAudio_NewStream(benchmark::State &state)
{
    for (auto _ : state) {
        AudioRecorder recorder;
        FirstAudio first;
        first.attach(recorder);
        if (!timeOneStart(state, recorder, first))
            return;
    }
}
BENCHMARK(BM_StartToFirstAudio_NewStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// CPU time of the whole process (recorder queue and audio thread) while recording, per second
// of audio captured.
static void BM_RecorderCpuPerSecondOfAudio(benchmark::State &state)
{
    AudioRecorder recorder;
    std::atomic<int> levels{0};
    recorder.onLevel = [&](float) { ++levels; };
    double cpu = 0;
    double audio = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        recorder.start(sine).waitForFinished();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const Recording recording = recorder.stop().result();
        cpu += processCpuSeconds() - before;
        audio += recording.duration();
    }
    if (audio <= 0) {
        state.SkipWithError("no audio recorded");
        return;
    }
    state.counters["cpu_ms_per_audio_s"] = cpu * 1000 / audio;
    state.counters["audio_s"] = audio;
}
BENCHMARK(BM_RecorderCpuPerSecondOfAudio)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
