// Time from Inserter::insert to the text appearing in a real Qt line edit of another process.
// Runs inside scripts/desktop-session; the Qt target program comes from the build tree (or
// WENDLOW_INSERT_QT_TARGET).
#include "AccessibilityAccess.h"
#include "FocusTracker.h"
#include "Inserter.h"
#include "TestEnvironment.h"
#include "Workspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class QtTarget
{
public:
    bool start()
    {
        QString program = qEnvironmentVariable("WENDLOW_INSERT_QT_TARGET");
        if (program.isEmpty())
            program = QCoreApplication::applicationDirPath()
                      + QStringLiteral("/../Packages/WendlowCore/Tests/InsertKit/InsertKitQtTarget");
        if (!QFileInfo(program).isExecutable())
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.start(program, {QStringLiteral("Insert benchmark")});
        return m_process.waitForStarted(10000) && readLine(20000) == "ready";
    }

    ~QtTarget()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }

    QByteArray command(const QByteArray &line)
    {
        m_process.write(line + '\n');
        return readLine(10000);
    }

    qint64 processId() const { return m_process.processId(); }

private:
    QByteArray readLine(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            spin(1);
        return m_process.canReadLine() ? m_process.readLine().trimmed() : QByteArray();
    }

    QProcess m_process;
};

QtTarget *target = nullptr;

bool bringToFront()
{
    RunningApplication application;
    application.processId = target->processId();
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const auto front = Workspace::shared().frontmost();
        if (front && front->processId == application.processId)
            return true;
        Workspace::shared().activate(application);
        spin(100);
    }
    return false;
}

void waitFor(const QFuture<InsertResult> &future)
{
    while (!future.isFinished())
        spin(1);
}

void BM_InsertUntilVisible(benchmark::State &state)
{
    const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    const QByteArray expected = "value " + QUrl::toPercentEncoding(text);
    if (!bringToFront() || target->command("focus line") != "ok") {
        state.SkipWithError("the Qt target did not take focus");
        return;
    }
    spin(300);  // let the focus event reach the tracker
    for (auto _ : state) {
        target->command("set line ");
        QElapsedTimer timer;
        timer.start();
        QFuture<InsertResult> insertion = Inserter::shared().insert(text);
        bool visible = false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && !(visible = target->command("get line") == expected))
            spin(0);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!visible) {
            state.SkipWithError("the text did not appear");
            break;
        }
        waitFor(insertion);  // the clipboard restore is not part of the time
    }
}
BENCHMARK(BM_InsertUntilVisible)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    TestEnvironment environment;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION")) {
        fprintf(stderr, "run inside scripts/desktop-session\n");
        return 0;
    }
    AccessibilityAccess::setBusEnabled(true);
    FocusTracker::shared().start();
    auto qtTarget = std::make_unique<QtTarget>();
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
