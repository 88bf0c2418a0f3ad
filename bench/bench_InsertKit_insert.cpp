// Time from Inserter::insert to the text appearing in a real Qt line edit of another process.
// Runs inside scripts/desktop-session; the Qt target program is the one the tests type into.
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TargetProgram *target = nullptr;

void BM_InsertUntilVisible(benchmark::State &state)
{
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    if (!DesktopTest::bringToFront(*target) || !target->focus("line")) {
        state.SkipWithError("the Qt target did not take focus");
        return;
    }
    spin(300);  // let the focus event reach the tracker
    for (auto _ : state) {
        target->set("line", QString());
        QElapsedTimer timer;
        timer.start();
        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        bool visible = false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !(visible = target->get("line") == text))
            spin(0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!visible) {
            state.SkipWithError("the text did not appear");
            break;
        }
        DesktopTest::waitFor(insertion);  // the clipboard restore is not part of the time
    }
}
BENCHMARK(BM_InsertUntilVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (!DesktopTest::available()) {
        fprintf(stderr, "run inside scripts/desktop-session\n");
        return 0;
    }
    DesktopTest::prepare();
    auto qtTarget = std::make_unique<TargetProgram>(TargetProgram::Kind::qt,
                                                    QStringLiteral("Insert benchmark"));
    if (!qtTarget->start()) {
        fprintf(stderr, "the Qt target program could not start\n");
        return 1;
    }
    target = qtTarget.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    target = nullptr;
    return 0;
}
