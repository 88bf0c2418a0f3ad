// Time from Inserter::insert to the text appearing in a real Qt line edit of another process.
// Runs inside scripts/desktop-session; the Qt target program is the one the tests type into.
#include "DesktopTest.h"
#include "InsertTiming.h"
#include "InsertKit/Inserter.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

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
        if (!timeInsertion(state, [&] { return Inserter::shared().insert(text); },
                           [&] { return target->get("line") == text; }))
            break;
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
