// A stream that does not stop as asked. One that ended by itself fails the stop with what was
// recorded until then and why it ended; one the server does not pause in time is given up, with
// every sample until the stop handed over; and neither a recording limit reached nor destroying
// the recorder ends the program. The real streams are on a sound server of this test's own, so
// stopping it holds up no other test.
#include "CaptureKit/AudioRecorder.h"
#include "CaptureKit/RecorderStopFailure.h"
#include "FakeAudioDevices.h"
#include "PrivateSoundServer.h"
#include "SoundServer.h"
#include "TestEnvironment.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <optional>

namespace {

constexpr int longWait = 30000;
const std::string fakeCause = "the fake stream did not stop";

// The recording a failed stop holds and the cause it gives; none when the stop did not fail.
struct StopOutcome
{
    bool failed = false;
    std::string cause;
    std::optional<StreamEnd> end;
    Recording recording;
};

StopOutcome outcomeOf(QFuture<Recording> stop)
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(stop.isFinished(), longWait); }();
    StopOutcome outcome;
    try {
        outcome.recording = stop.result();
    } catch (const RecorderStopFailure &failure) {
        outcome.failed = true;
        outcome.cause = failure.what();
        outcome.end = failure.end();
        outcome.recording = failure.recording();
    }
    return outcome;
}

bool started(QFuture<std::optional<CaptureError>> start)
{
    return QTest::qWaitFor([&] { return start.isFinished(); }, longWait) && !start.result().has_value();
}

} // namespace

class TestRecorderStopFailure : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSoundServer> m_server;

    // One second of sound in one buffer for the first start of a fake stream.
    static void script(FakeAudioDevices &devices)
    {
        devices.sourceList = {FakeAudioDevices::source(4, QStringLiteral("mic"))};
        devices.defaultName = QStringLiteral("mic");
        devices.buffersPerStart = {{std::vector<float>(16000, 0.5f)}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (SoundServer::available()) {
            m_server = std::make_unique<PrivateSoundServer>();
            QVERIFY(m_server->isReady());
        }
    }

    void cleanupTestCase() { m_server.reset(); }

    // Destroying a recorder whose stream fails to stop logs it and goes on.
    void destroyingTheRecorderEndsQuietly_data()
    {
        QTest::addColumn<bool>("atLimit");
        QTest::newRow("while it records") << false;
        QTest::newRow("after it stopped itself at its limit") << true;
    }

    void destroyingTheRecorderEndsQuietly()
    {
        QFETCH(bool, atLimit);
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        script(devices);
        devices.stopFailure = fakeCause;
        auto recorder = std::make_unique<AudioRecorder>();
        std::atomic_bool limitReached{false};
        recorder->onLimitReached = [&] { limitReached = true; };
        if (atLimit)
            recorder->setMaxDuration(0.5);
        QTest::ignoreMessage(QtCriticalMsg, ("The microphone stream did not stop: " + fakeCause).c_str());
        QVERIFY(started(recorder->start(std::nullopt)));
        QCOMPARE(limitReached.load(), atLimit);
        recorder.reset();
    }

    // The stream that failed to stop at the limit makes the stop fail, with the samples up to the
    // limit; the next start makes a new stream, and its stop succeeds.
    void aFailedStopAtTheLimitReachesTheStop()
    {
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        script(devices);
        devices.buffersPerStart.push_back({std::vector<float>(4000, 0.25f)});
        devices.stopFailure = fakeCause;
        AudioRecorder recorder;
        recorder.setMaxDuration(0.5);
        QTest::ignoreMessage(QtCriticalMsg, ("The microphone stream did not stop: " + fakeCause).c_str());
        QVERIFY(started(recorder.start(std::nullopt)));
        const StopOutcome first = outcomeOf(recorder.stop());
        QVERIFY(first.failed);
        QCOMPARE(first.cause, fakeCause);
        QCOMPARE(first.recording.samples.size(), std::size_t(8000));
        QCOMPARE(first.recording.peak(), 0.5f);

        devices.stopFailure.clear();
        QVERIFY(started(recorder.start(std::nullopt)));
        QCOMPARE(devices.enginesMade, 2);
        const StopOutcome second = outcomeOf(recorder.stop());
        QVERIFY(!second.failed);
        QCOMPARE(second.recording.samples.size(), std::size_t(4000));
        QCOMPARE(second.recording.peak(), 0.25f);
    }

    // The real stream, when the server does not answer the stop or the stream ended before it:
    // the stop fails with the sound recorded until then, and once the server answers again the
    // next recording starts and stops as usual.
    void aRealStreamThatDoesNotStop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the sound server is stopped") << "frozen";
        QTest::newRow("its microphone went away") << "unloaded";
    }

    // A server that does not answer the stop (stopped here for longer than the recorder waits)
    // costs nothing of the recording: the stop hands over every sample, and the stream is given
    // up, not left open. A stream whose microphone went away fails the stop with what it had and
    // that cause, told as soon as it happened.
    void aRealStreamThatDoesNotStop()
    {
        QFETCH(QString, how);
        if (!m_server)
            QSKIP("needs the sound server of scripts/desktop-session");
        const QString name = QStringLiteral("wendlow_going_%1").arg(QCoreApplication::applicationPid());
        std::optional<int> module;
        auto unload = qScopeGuard([&] {
            if (module)
                SoundServer::unload(*module);
        });
        QString source = QStringLiteral("wendlow_sine");
        if (how == QLatin1String("unloaded")) {
            module = SoundServer::load(QStringLiteral("module-sine-source"),
                                       {QStringLiteral("source_name=") + name, QStringLiteral("frequency=1000"),
                                        QStringLiteral("rate=48000")});
            QVERIFY(module);
            QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::deviceID(name).has_value(), longWait);
            source = name;
        }

        AudioRecorder recorder;
        std::atomic<int> ends{0};
        std::atomic<bool> serverStopped{false};
        recorder.onStreamEnded = [&](StreamEnd cause) {
            serverStopped.store(cause == StreamEnd::soundServerStopped);
            ++ends;
        };
        QVERIFY(started(recorder.start(source)));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedSeconds() >= 0.5, longWait);
        const pid_t server = pid_t(m_server->processId());
        auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        if (how == QLatin1String("frozen")) {
            QVERIFY(::kill(server, SIGSTOP) == 0);
        } else {
            SoundServer::unload(*std::exchange(module, std::nullopt));
            QTRY_VERIFY_WITH_TIMEOUT(!AudioRecorder::deviceID(name).has_value(), longWait);
            QTRY_COMPARE_WITH_TIMEOUT(ends.load(), 1, longWait);
            QVERIFY(!serverStopped.load());
        }
        const StopOutcome outcome = outcomeOf(recorder.stop());
        ::kill(server, SIGCONT);
        resume.dismiss();
        if (how == QLatin1String("frozen")) {
            QVERIFY(!outcome.failed);
            QCOMPARE(ends.load(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(SoundServer::sourceOutputsOfThisProcess().size(), 0, longWait);
        } else {
            QVERIFY(outcome.failed);
            QVERIFY2(outcome.end == std::optional<StreamEnd>(StreamEnd::microphoneGone), outcome.cause.c_str());
        }
        QVERIFY2(outcome.recording.duration() >= 0.5, qPrintable(QString::number(outcome.recording.duration())));
        QVERIFY(outcome.recording.peak() > 0.1f);

        QVERIFY(started(recorder.start(QStringLiteral("wendlow_sine"))));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedSeconds() >= 0.5, longWait);
        const StopOutcome next = outcomeOf(recorder.stop());
        QVERIFY(!next.failed);
        QVERIFY(next.recording.duration() >= 0.5);
        QVERIFY(qAbs(SoundServer::frequency(next.recording.samples, Recording::sampleRate) - 440) < 20);
    }
};

WENDLOW_TEST_MAIN(TestRecorderStopFailure)
#include "tst_RecorderStopFailure.moc"
