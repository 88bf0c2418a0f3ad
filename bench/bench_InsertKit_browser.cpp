// Time from the field's reading (what follows Stop) to the text in a Chromium page's textarea,
// as the page itself reports its value. Chromium runs with its default flags: its page's
// accessible tree is switched on the way Wendlow does it for users. Runs inside
// scripts/desktop-session.
#include "BrowserPage.h"
#include "DesktopTest.h"
#include "InsertKit/Inserter.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ChromiumStopToText(benchmark::State &state)
{
    BrowserPage page(BrowserPage::Browser::chromium);
    if (!page.installed()) {
        state.SkipWithError("Chromium is not installed (scripts/setup --test)");
        return;
    }
    if (!page.start(QStringLiteral("area"))) {
        state.SkipWithError(qPrintable(page.failure()));
        return;
    }
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    QString expected;
    for (auto _ : state) {
        // Each dictation follows the last one, a space between them.
        expected += (expected.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        QElapsedTimer timer;
        timer.start();
        QFuture<InsertResult> insertion = Inserter::shared().read().then(
            [](const Inserter::Reading &reading) { return Inserter::shared().insert(QStringLiteral("The quick brown fox jumps over the lazy dog"), reading); }).unwrap();
        bool visible = false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !(visible = page.value(QStringLiteral("area")) == expected))
            spin(0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!visible) {
            state.SkipWithError("the text did not appear");
            break;
        }
        DesktopTest::waitFor(insertion);  // the clipboard restore is not part of the time
    }
}
BENCHMARK(BM_ChromiumStopToText)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
