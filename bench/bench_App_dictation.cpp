// The dictation session's own path on the test desktop (run under scripts/desktop-session):
// the start latency that start timing reports (trigger to start tone, trigger to first audio),
// and the time from stop to the text in a Qt line edit, with the tiny speech model so that the
// engine's share stays small, split by step (the counters, in milliseconds per dictation); then
// the time from stop to the text in the applications users dictate into (GNOME Terminal, gedit),
// seen as their own cursor moving on the accessibility bus.
#include "../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "CaptureKit/Microphones.h"
#include "InsertKit/AccessibilityAccess.h"
#include "InsertKit/FocusTracker.h"
#include "RealApplication.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Session/StartTiming.h"
#include "Session/StopTiming.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Runs the event loop until done() holds: unlike QTest::qWaitFor, which sleeps 10 ms between
// checks, the main thread answers at once what other threads and the accessibility bus ask it,
// as it does in the running application.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

struct Road
{
    Permissions permissions;
    QTemporaryDir models;
    std::unique_ptr<ModelContainer> container = WendlowStore::container(true);
    std::unique_ptr<DictationSession> session;
    QLineEdit field;

    Road()
    {
        // As in the program: insertion and the field readings answer from the probe's reading.
        permissions.refresh();
        AccessibilityAccess::setReading([this]() -> std::optional<bool> {
            if (!permissions.hasReading())
                return std::nullopt;
            return permissions.accessibility();
        });
        waitFor([this] { return permissions.hasReading(); }, 20000);
        const QString folder = models.filePath(QStringLiteral("parakeet-v3"));
        TinyModels::install(QStringLiteral("predictable"), folder);
        const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
        DictationSession::Parts parts;
        parts.transcriber = std::make_shared<Transcriber>(
            std::make_shared<SherpaOnnxEngine>(),
            [folder, manifest](SpeechModel) { return Transcriber::ModelLocation{folder, manifest}; });
        parts.models.isDownloaded = [folder, manifest](SpeechModel) {
            return ModelFolder::isComplete(folder, manifest);
        };
        session = std::make_unique<DictationSession>(container->mainContext(), std::move(parts));
        field.show();
        field.activateWindow();
        field.setFocus();
        (void)QTest::qWaitForWindowActive(&field);
    }

    bool listen()
    {
        session->start(DictationSession::StartedBy::toggle);
        return waitFor([&] { return StartTiming::toneDelay().has_value(); }, 20000);
    }

    bool idle()
    {
        return waitFor([&] { return session->phase() == DictationSession::Phase::idle; }, 20000);
    }
};

Road &road()
{
    // Left to the end of the process: its windows and workers must not outlive the application.
    static Road *shared = new Road;
    return *shared;
}

void BM_StartLatency(benchmark::State &state)
{
    Road &r = road();
    double audio = 0;
    for (auto _ : state) {
        if (!r.listen()) {
            state.SkipWithError("the microphone did not start");
            return;
        }
        state.SetIterationTime(*StartTiming::toneDelay());
        audio += StartTiming::firstAudioDelay().value_or(0);
        r.session->cancel();
        r.idle();
    }
    state.counters["first_audio_ms"] = benchmark::Counter(audio * 1000 / double(state.iterations()));
}
BENCHMARK(BM_StartLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StopToTextInField(benchmark::State &state)
{
    Road &r = road();
    std::array<double, StopTiming::stepCount> steps{};
    for (auto _ : state) {
        r.field.clear();
        if (!r.listen()) {
            state.SkipWithError("the microphone did not start");
            return;
        }
        QTest::qWait(1000); // one second of speech
        const auto stop = std::chrono::steady_clock::now();
        r.session->stop();
        if (!waitFor([&] { return !r.field.text().isEmpty(); }, 20000)) {
            state.SkipWithError("no text arrived");
            return;
        }
        StopTiming::mark(StopTiming::Step::insertion);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count());
        r.idle();
        if (const auto taken = StopTiming::steps()) {
            for (int step = 0; step < StopTiming::stepCount; ++step)
                steps[step] += (*taken)[step];
        }
    }
    // Each step's share of the figure, in milliseconds per dictation.
    static constexpr const char *names[StopTiming::stepCount] = {
        "recorder_stop_ms", "transcription_ms", "polish_ms", "cleanup_ms",
        "focus_return_ms", "field_reading_ms", "insertion_ms",
    };
    for (int step = 0; step < StopTiming::stepCount; ++step)
        state.counters[names[step]] = benchmark::Counter(steps[step] * 1000 / double(state.iterations()));
}
BENCHMARK(BM_StopToTextInField)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The applications whose stop-to-text time is measured; another one is one more line here.
const std::vector<std::pair<std::string, std::function<RealApplication::Kind()>>> &applications()
{
    static const std::vector<std::pair<std::string, std::function<RealApplication::Kind()>>> list{
        {"GNOME_Terminal", &RealApplication::gnomeTerminal},
        {"gedit", &RealApplication::gedit},
    };
    return list;
}

// The caret of the application's focused field, as the accessibility bus reads it now.
std::optional<int> caretOf(const RealApplication &application)
{
    QFuture<FocusedElement> reading = FocusTracker::shared().focusedElement();
    if (!waitFor([&] { return reading.isFinished(); }, 5000))
        return std::nullopt;
    const FocusedElement element = reading.result();
    if (!element.present || element.processId != application.processId())
        return std::nullopt;
    return element.selectionStart;
}

void BM_StopToTextInApplication(benchmark::State &state, const std::function<RealApplication::Kind()> &kind)
{
    Road &r = road();
    RealApplication application(kind());
    if (!application.start(QStringLiteral("word"))) {
        state.SkipWithError(qPrintable(application.failure()));
        return;
    }
    for (auto _ : state) {
        const std::optional<int> caret = caretOf(application);
        if (!caret || !r.listen()) {
            state.SkipWithError("the field or the microphone was not ready");
            return;
        }
        QTest::qWait(1000); // one second of speech
        const auto stop = std::chrono::steady_clock::now();
        r.session->stop();
        if (!waitFor([&] { return caretOf(application).value_or(-1) > *caret; }, 20000)) {
            state.SkipWithError("no text arrived");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count());
        r.idle();
    }
}

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    AccessibilityAccess::setBusEnabled(true);
    FocusTracker::shared().start();
    Microphones::setChosen(QStringLiteral("wendlow_sine"));
    for (const auto &[name, kind] : applications())
        benchmark::RegisterBenchmark(("BM_StopToTextInApplication/" + name).c_str(), BM_StopToTextInApplication, kind)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
