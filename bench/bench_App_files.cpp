// A hand-over of 10 000 files (run under scripts/desktop-session): the time the queue takes to
// take them while the Files page is shown, up to the page's next drawn frame; the time the
// page takes to open on a queue of 10 000 files, up to its first frame; and one frame of that
// page while the queue works through the files (each fails at once: none exists). Goals: the
// files queued and a frame drawn within 2 s, every frame under 50 ms.
#include "Pages/WendlowFilesView.h"
#include "Session/DictationSession.h"
#include "SpeechKit/FileTranscriptionQueue.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int files = 10000;

struct Fixture
{
    std::unique_ptr<ModelContainer> container = WendlowStore::container(false);
    std::unique_ptr<DictationSession> session = std::make_unique<DictationSession>(container->mainContext());
    QTemporaryDir folder;
    QList<QUrl> urls;

    Fixture()
    {
        for (int i = 0; i < files; ++i)
            urls.append(QUrl::fromLocalFile(folder.filePath(QStringLiteral("Interview %1.m4a").arg(i))));
    }

    FileTranscriptionQueue &queue() { return *session->fileQueue(); }

    std::unique_ptr<WendlowFilesView> page()
    {
        SpeechModelFiles models;
        models.isDownloaded = [](SpeechModel) { return true; };
        auto view = std::make_unique<WendlowFilesView>(*session, models);
        view->resize(760, 700);
        view->show();
        return view;
    }

    void empty()
    {
        queue().cancelAll();
        queue().clearFinished();
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Fixture> made;

Fixture &fixture()
{
    if (!made)
        made = std::make_unique<Fixture>();
    return *made;
}

void BM_HandOverToTheShownPage(benchmark::State &state)
{
    Fixture &f = fixture();
    auto page = f.page();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        f.queue().add(f.urls);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->grab());
        state.PauseTiming();
        f.empty();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandOverToTheShownPage)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenThePageOnTheQueue(benchmark::State &state)
{
    Fixture &f = fixture();
    f.queue().add(f.urls);
    for (auto _ : state) {
        auto page = f.page();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->grab());
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    f.empty();
}
BENCHMARK(BM_OpenThePageOnTheQueue)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FrameWhileTheQueueWorks(benchmark::State &state)
{
    Fixture &f = fixture();
    auto page = f.page();
    f.queue().add(f.urls);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->grab());
    }
    f.empty();
}
BENCHMARK(BM_FrameWhileTheQueueWorks)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    made.reset();
    return 0;
}
