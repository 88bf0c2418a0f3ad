// Transcription speed: our overhead around the engine on the tiny model (1, 10 and 60 s of audio),
// and, when WENDLOW_BENCH_MODEL names a folder holding a Parakeet model (v3 or v2 int8, checked
// against its pinned sizes and SHA-256 first), the real-time factor at 1, 2 and 8 threads.

#include "../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "SpeechKit/SpeechModel.h"
#include "SpeechKit/Transcriber.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr SpeechModel tinySlot = SpeechModel::parakeetV3;

struct Tiny
{
    QTemporaryDir dir;
    ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
    std::unique_ptr<Transcriber> transcriber;
    std::shared_ptr<SpeechRecognizer> recognizer;

    Tiny()
    {
        const QString folder = dir.filePath(QStringLiteral("tiny"));
        TinyModels::install(QStringLiteral("predictable"), folder);
        const auto locator = [folder, files = manifest](SpeechModel) {
            return Transcriber::ModelLocation{folder, files};
        };
        transcriber = std::make_unique<Transcriber>(std::make_shared<SherpaOnnxEngine>(), locator);
        transcriber->prepare(tinySlot).waitForFinished();
        recognizer = SherpaOnnxEngine().load(folder, manifest, SherpaOnnxEngine::defaultThreadCount());
    }

    static Tiny &shared()
    {
        static Tiny tiny;
        return tiny;
    }
};

// Runs `body` for every iteration and reports the real-time factor: seconds of work per second
// of audio (below 1 is faster than real time).
template<typename Body>
void measure(benchmark::State &state, double audioSeconds, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["RTF"] = elapsed / (double(state.iterations()) * audioSeconds);
}

// The whole road a dictation takes: the worker hop, the presence check, prepare of the held
// model, recognition and trimming.
void BM_TinyTranscriber(benchmark::State &state)
{
    const auto samples = TinyModels::noise(double(state.range(0)));
    Transcriber &transcriber = *Tiny::shared().transcriber;
    measure(state, double(state.range(0)),
            [&] { benchmark::DoNotOptimize(transcriber.transcribe(samples, tinySlot).result()); });
}

// The engine alone on the same model and audio: the difference to the one above is our overhead.
void BM_TinyEngineOnly(benchmark::State &state)
{
    const auto samples = TinyModels::noise(double(state.range(0)));
    SpeechRecognizer &recognizer = *Tiny::shared().recognizer;
    measure(state, double(state.range(0)), [&] { benchmark::DoNotOptimize(recognizer.recognize(samples)); });
}

BENCHMARK(BM_TinyTranscriber)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TinyEngineOnly)->Arg(1)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pinned model whose files the folder holds, after a full size and SHA-256 check.
std::optional<ModelManifest> verifiedRealModel(const QString &folder)
{
    for (SpeechModel model : SpeechModel::allCases()) {
        if (!ModelFolder::hasAllFiles(folder, model.manifest()))
            continue;
        for (const ModelFile &f : model.manifest().files) {
            if (ModelFolder::sha256(folder + QLatin1Char('/') + f.name) != f.sha256) {
                std::fprintf(stderr, "%s: %s does not match its pinned SHA-256\n", qPrintable(folder),
                             qPrintable(f.name));
                return std::nullopt;
            }
        }
        std::printf("WENDLOW_BENCH_MODEL: %s (%s)\n", qPrintable(folder), qPrintable(model.displayName()));
        return model.manifest();
    }
    std::fprintf(stderr, "%s holds no pinned Parakeet model\n", qPrintable(folder));
    return std::nullopt;
}

void registerRealModel(const QString &folder, const ModelManifest &manifest)
{
    for (int threads : {1, 2, 8}) {
        auto recognizer = std::shared_ptr<SpeechRecognizer>(SherpaOnnxEngine().load(folder, manifest, threads));
        for (int seconds : {1, 10, 60}) {
            const std::string name = "BM_RealModel/threads:" + std::to_string(threads) + "/seconds:"
                + std::to_string(seconds);
            benchmark::RegisterBenchmark(name.c_str(), [recognizer, seconds](benchmark::State &state) {
                const auto samples = TinyModels::noise(double(seconds));
                measure(state, double(seconds), [&] { benchmark::DoNotOptimize(recognizer->recognize(samples)); });
            })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(seconds >= 10 ? 0.1 : 0.5);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QString folder = qEnvironmentVariable("WENDLOW_BENCH_MODEL");
    if (folder.isEmpty()) {
        std::printf("BM_RealModel skipped: WENDLOW_BENCH_MODEL names no model folder\n");
    } else if (const auto manifest = verifiedRealModel(folder)) {
        registerRealModel(folder, *manifest);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
