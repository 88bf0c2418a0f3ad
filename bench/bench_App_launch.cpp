// Launching the real wendlow program (run under scripts/desktop-session): the time from the
// start of the process to the main window on screen and to its tray icon, over fresh homes; and the main-thread time
// the once-a-second permission tick costs, measured as the main thread's own CPU time.
#include "PrivateBus.h"
#include "Services/Permissions.h"
#include "TestEnvironment.h"
#include "TrayWatcher.h"
#include "WendlowProgram.h"
#include "X11Clients.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <ctime>

namespace {

void BM_LaunchToMainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        WendlowProgram program;
        program.markSetUp();
        QElapsedTimer clock;
        clock.start();
        if (!program.start()) {
            state.SkipWithError("wendlow did not start");
            return;
        }
        while (X11Clients::windowTitles(program.pid()).isEmpty() && clock.elapsed() < 20000)
            QTest::qWait(2);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        program.stop(SIGTERM);
    }
}
BENCHMARK(BM_LaunchToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ReportAggregatesOnly(true);

// With a status-notifier watcher on the bus, as on a desktop with a tray: the time until the
// program's tray icon has registered with it.
void BM_LaunchToTrayIcon(benchmark::State &state)
{
    static TrayWatcher watcher;
    if (!watcher.begin()) {
        state.SkipWithError("no status-notifier watcher");
        return;
    }
    for (auto _ : state) {
        const qsizetype before = watcher.items().size();
        WendlowProgram program;
        program.markSetUp();
        QElapsedTimer clock;
        clock.start();
        if (!program.start({QStringLiteral("--autostart")})) {
            state.SkipWithError("wendlow did not start");
            return;
        }
        while (watcher.items().size() == before && clock.elapsed() < 20000)
            QTest::qWait(2);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        program.stop(SIGTERM);
    }
}
BENCHMARK(BM_LaunchToTrayIcon)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)
    ->ReportAggregatesOnly(true);

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Main-thread CPU time per second with the real probe ticking every second, less the same
// idle loop without it.
void BM_PermissionTickMainThread(benchmark::State &state)
{
    Permissions permissions;
    const auto mainThreadTime = [&](bool ticking) {
        QTimer tick;
        tick.setInterval(1000);
        QObject::connect(&tick, &QTimer::timeout, &permissions, &Permissions::refresh);
        if (ticking)
            tick.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        const double before = threadSeconds();
        loop.exec();
        return (threadSeconds() - before) / 5.0;
    };
    for (auto _ : state) {
        const double idle = mainThreadTime(false);
        const double ticking = mainThreadTime(true);
        state.SetIterationTime(std::max(0.0, ticking - idle));
        state.counters["main_thread_us_per_s"] = std::max(0.0, ticking - idle) * 1e6;
    }
}
BENCHMARK(BM_PermissionTickMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    PrivateBus bus;
    QApplication app(argc, argv);
    PrivateBus::setAccessibilityEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
