// The History page on a store of 10 000 dictations (run under scripts/desktop-session): the
// time from building the page to its first drawn list, with the store's records already in
// the context (a later opening) and in a fresh context (the first opening after launch), and
// the time one search keystroke takes to filter and redraw the list. Goals: 100 ms to open,
// 30 ms per keystroke.
#include "Pages/SearchBox.h"
#include "Pages/WendlowHistoryView.h"
#include "Session/DictationSession.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Three benchmarks share one in-memory set of dictations, built on first use and kept until main
// drops it. The two opening benchmarks go through the same helper, which builds, shows and grabs a
// page on the clock and tears it down off it; they differ only in the context they pass. The
// keystroke benchmark keeps one page alive and types into its search field.
constexpr int dictations = 10000;

// Dictations of 10 to 60 words over the last year: mostly typed, some failed, a few cancelled
// ones with their recordings.
struct Store
{
    std::unique_ptr<ModelContainer> container = WendlowStore::container(false);
    std::unique_ptr<DictationSession> session;

    Store()
    {
        static const QStringList words{
            "the",  "meeting", "Café",   "tomorrow", "project", "déjà",   "vu",      "send",    "email", "quarterly",
            "report", "budget", "team",  "Jürgen",   "über",    "naïve",  "please",  "review",  "draft", "notes",
            "call",  "Maria",  "Friday", "numbers",  "invoice", "launch", "customer", "feedback", "sprint", "plan"};
        ModelContext &context = container->mainContext();
        // The fixed seed gives the same texts on every run, so timings from different runs compare
        // like with like.
        std::mt19937 random(11);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Entries lie 3000 s apart, newest first: the last, i = 9999, is 29 997 000 s old, about
        // 347 days.
        for (int i = 0; i < dictations; ++i) {
            QStringList text;
            const int count = 10 + int(random() % 51);
            for (int w = 0; w < count; ++w)
                text.append(words[random() % words.size()]);
            DictationStatus status = DictationStatus::typed;
            std::optional<QString> recording;
            // Tested before the 12s, so a multiple of both, such as 300, counts as cancelled. That
            // makes 200 cancelled, 800 failed and 9000 typed.
            if (i % 50 == 0) {
                status = DictationStatus::cancelled;
                recording = AudioFiles::save(std::vector<float>(1600, 0.1f), 16000);
            } else if (i % 12 == 0) {
                status = DictationStatus::failed;
            }
            context.insert(new Dictation({QUuid::createUuid(), now.addSecs(-qint64(i) * 3000), text.join(' '),
                                          i % 3 == 0 ? std::optional<QString>(text.join(' ').toLower())
                                                     : std::nullopt,
                                          status, recording, 5.0}));
        }
        context.save();
        session = std::make_unique<DictationSession>(context);
    }
};

// Built lazily because the store may only come into being once main has set up the environment and
// the application.
std::unique_ptr<Store> made;

Store &store()
{
    if (!made)
        made = std::make_unique<Store>();
    return *made;
}

// Call with the timer running; it returns with it running. The context must outlive the call, as
// the page is built on it.
void open(benchmark::State &state, ModelContext &context)
{
    auto page = std::make_unique<WendlowHistoryView>(context, store().session->retries());
    page->resize(760, 620);
    page->show();
    QCoreApplication::processEvents();
    // Grabbing renders the page at once, so the drawing falls inside the measured time.
    benchmark::DoNotOptimize(page->grab());
    state.PauseTiming();
    page.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

void BM_OpenHistoryPage(benchmark::State &state)
{
    ModelContext &context = store().container->mainContext();
    // Loads the records before the loop, so that even the first iteration finds them in the
    // context.
    context.fetch<Dictation>();
    for (auto _ : state)
        open(state, context);
}
BENCHMARK(BM_OpenHistoryPage)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenHistoryPageFirstTime(benchmark::State &state)
{
    std::unique_ptr<ModelContext> context;
    for (auto _ : state) {
        state.PauseTiming();
        // On a run of this benchmark alone, the first pass also builds the store here, with the
        // clock stopped.
        context = store().container->makeContext();
        state.ResumeTiming();
        open(state, *context);
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHistoryPageFirstTime)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchKeystroke(benchmark::State &state)
{
    auto page = std::make_unique<WendlowHistoryView>(store().container->mainContext(), store().session->retries());
    page->resize(760, 620);
    page->show();
    QCoreApplication::processEvents();
    QLineEdit *field = page->searchBox()->field();
    const QString typed = QStringLiteral("quarterly report");
    int at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The phrase has 16 characters, so 48 iterations type it three times; the field is
        // emptied, untimed, before the 17th and 33rd keystrokes.
        if (at == typed.size()) {
            field->clear();
            QCoreApplication::processEvents();
            at = 0;
        }
        state.ResumeTiming();
        QTest::keyClick(field, typed.at(at++).toLatin1());
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->grab());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(48);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A global would otherwise be destroyed after main returns, when the application and
    // environment are already gone.
    made.reset();
    return 0;
}
