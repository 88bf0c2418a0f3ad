// Time from the field's reading (what follows Stop) to the text in a Chromium page's textarea,
// as the page itself reports its value. Chromium runs with its default flags: its page's
// accessible tree is switched on the way Wendlow does it for users. Runs inside
// scripts/desktop-session.
#include "BrowserPage.h"
#include "DesktopTest.h"
#include "InsertTiming.h"
#include "InsertKit/Inserter.h"
#include "TestEnvironment.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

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
        const auto dictate = [&] {
            // The field's reading, as after Stop, then the insertion with it.
            return Inserter::shared()
                .read()
                .then(&Inserter::shared(),
                      [text](const Inserter::Reading &reading) { return Inserter::shared().insert(text, reading); })
                .unwrap();
        };
        if (!timeInsertion(state, dictate, [&] { return page.value(QStringLiteral("area")) == expected; }))
            break;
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
