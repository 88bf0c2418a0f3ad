/*
 * Tests the recorder from start to stop in two ways. The first tests record from real sources of
 * the test sound server and skip without it; the later ones install FakeAudioDevices, whose
 * scripted buffers make failures and restarts exact. Starts and stops return futures, which
 * await() resolves while the event loop runs, and a Listener collects what the callbacks report
 * meanwhile. An empty optional from start() means success.
 */
#include "CaptureKit/AudioRecorder.h"
#include "CaptureKit/Microphones.h"
#include "CaptureKit/MicSpeed.h"
#include "FakeAudioDevices.h"
#include "SoundServer.h"
#include "TestEnvironment.h"

#include <QTest>

#include <atomic>

namespace {

// The QTRY macro leaves its function with a plain return on failure, which a function returning T
// cannot do, so a lambda takes that return. After a timeout the failure is recorded, but result()
// still blocks until the future has a result.
template <typename T> T await(const QFuture<T> &future)
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000); }();
    return future.result();
}

void await(const QFuture<void> &future)
{
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 30000);
}

// Counts what the recorder reports from the audio thread.
struct Listener
{
    // Atomic because the callbacks write these while the test's thread reads them.
    std::atomic<int> firstAudio{0};
    std::atomic<int> levels{0};
    std::atomic<float> highestLevel{0};
    std::atomic<bool> limitReached{false};

    // The callbacks hold a pointer to this listener, so it must live as long as the recorder can
    // still call them.
    void attach(AudioRecorder &recorder)
    {
        recorder.onFirstAudio = [this] { ++firstAudio; };
        recorder.onLevel = [this](float level) {
            ++levels;
            // Comparing and storing are two steps, which is enough as long as the levels are
            // reported one at a time.
            if (level > highestLevel)
                highestLevel = level;
        };
        recorder.onLimitReached = [this] { limitReached = true; };
    }
};

const QString sine = QStringLiteral("wendlow_sine");
const QString silent = QStringLiteral("wendlow_silent");

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSineSourceGivesItsToneAt16kHz()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        AudioRecorder recorder;
        Listener listener;
        listener.attach(recorder);

        // No name asks for the system's default source, which the test server has set to its 440
        // Hz sine.
        QCOMPARE(await(recorder.start(std::nullopt)), std::optional<CaptureError>());
        const std::optional<MicStartReport> report = recorder.lastStart();
        QVERIFY(report);
        QVERIFY(!report->restarted);
        QCOMPARE(report->micName, QStringLiteral("Sine source at 440 Hz"));
        QCOMPARE(report->transport, MicSpeed::code("virt"));
        QVERIFY(report->summary().startsWith(QStringLiteral("Virtual mic started in ")));

        // Waiting for twenty level reports rather than a fixed time gets enough sound in for the
        // duration and frequency checks, however slow the machine is.
        QTRY_VERIFY_WITH_TIMEOUT(listener.levels >= 20, 20000);
        const Recording recording = await(recorder.stop());
        QCOMPARE(listener.firstAudio.load(), 1);
        QVERIFY(recording.duration() > 0.5);
        QVERIFY(recording.peak() > 0.1f);
        QVERIFY(listener.highestLevel <= 1.0f);
        const double heard = SoundServer::frequency(recording.samples, Recording::sampleRate);
        // Shows that the samples really are at the recording's rate: a 48 kHz stream passed on
        // unconverted but read as 16 kHz would be heard at 440 / 3, about 147 Hz.
        QVERIFY2(qAbs(heard - 440) < 20, qPrintable(QString::number(heard)));

        // The samples were handed over: a second stop without a start has none, the recorder
        // keeps no copy of them.
        QCOMPARE(await(recorder.stop()).samples.size(), std::size_t(0));
    }

    void aSilentSourceRestartsOnceAndStillStarts()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        AudioRecorder recorder;
        Listener listener;
        listener.attach(recorder);
        // The source delivers nothing but zeros, so both waits run out in full; short ones keep
        // the test quick.
        recorder.setFirstWait(0.1);
        recorder.setRetryWait(0.2);

        // Silence is no error: after one restart the recorder accepts the source as it is.
        QCOMPARE(await(recorder.start(silent)), std::optional<CaptureError>());
        const std::optional<MicStartReport> report = recorder.lastStart();
        QVERIFY(report);
        QVERIFY(report->restarted);
        QVERIFY(report->engineStart > 0);
        QCOMPARE(report->micName, QStringLiteral("Null Input"));
        QVERIFY(report->summary().endsWith(QStringLiteral(", restarted once")));

        QTRY_VERIFY_WITH_TIMEOUT(listener.levels >= 5, 20000);
        const Recording recording = await(recorder.stop());
        // The restart must not announce the first audio a second time.
        QCOMPARE(listener.firstAudio.load(), 1);
        // Together these tell a silent recording from a missing one: there are samples, and all of
        // them are zero.
        QVERIFY(!recording.samples.empty());
        QCOMPARE(recording.peak(), 0.0f);
    }

    void theStreamIsKeptWhileTheDeviceStaysTheSame()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        AudioRecorder recorder;
        QCOMPARE(await(recorder.start(sine)), std::optional<CaptureError>());
        await(recorder.stop());
        // The recorder's stream is still open after stop(), and its index is remembered for
        // comparison.
        const QList<int> first = SoundServer::sourceOutputsOfThisProcess();
        QCOMPARE(first.size(), 1);

        QCOMPARE(await(recorder.start(sine)), std::optional<CaptureError>());
        // The same index means the same stream, as a newly opened one would have another.
        QCOMPARE(SoundServer::sourceOutputsOfThisProcess(), first);
        await(recorder.discard());
        // The discarded recording is gone, so the stop that follows has nothing to hand over.
        QCOMPARE(await(recorder.stop()).samples.size(), std::size_t(0));

        recorder.setFirstWait(0.05);
        recorder.setRetryWait(0.05);
        QCOMPARE(await(recorder.start(silent)), std::optional<CaptureError>());
        const QList<int> other = SoundServer::sourceOutputsOfThisProcess();
        // One stream, with another index: the old one was closed when the device changed, not left
        // open beside the new one.
        QCOMPARE(other.size(), 1);
        QVERIFY(other != first);
        await(recorder.stop());
    }

    void aChosenSourceThatDisappearsFallsBackToTheDefault()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        // The process id keeps the name apart from that of another run on the same server.
        const QString name = QStringLiteral("wendlow_tone_%1").arg(QCoreApplication::applicationPid());
        const std::optional<int> module = SoundServer::load(QStringLiteral("module-sine-source"),
            {QStringLiteral("source_name=") + name, QStringLiteral("frequency=1000"), QStringLiteral("rate=48000")});
        QVERIFY(module);
        // Unloads the module if a check below fails and leaves the function early.
        auto unload = qScopeGuard([&] { SoundServer::unload(*module); });
        Microphones::setChosen(name);
        QCOMPARE(Microphones::inUseName(), std::optional<QString>(QStringLiteral("Sine source at 1000 Hz")));

        AudioRecorder recorder;
        Listener listener;
        listener.attach(recorder);
        QCOMPARE(await(recorder.start(Microphones::chosen())), std::optional<CaptureError>());
        QCOMPARE(recorder.lastStart()->micName, QStringLiteral("Sine source at 1000 Hz"));
        QTRY_VERIFY_WITH_TIMEOUT(listener.levels >= 20, 20000);
        const Recording tone = await(recorder.stop());
        // At 1000 Hz the tone cannot be confused with the default's 440 Hz, so the frequency
        // proves which source was recorded, not just which was named.
        QVERIFY(qAbs(SoundServer::frequency(tone.samples, Recording::sampleRate) - 1000) < 40);

        // From here the module is unloaded by hand; dismissing the guard keeps it from being
        // unloaded again at the end.
        unload.dismiss();
        SoundServer::unload(*module);
        // The recorder's view of the devices may lag behind the unloading, so the test waits until
        // the name no longer resolves.
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRecorder::deviceID(name), 20000);
        // The choice itself stays when its device goes; what changes is the microphone in use.
        QCOMPARE(Microphones::chosen(), std::optional<QString>(name));
        QCOMPARE(Microphones::inUseName(), Microphones::systemDefaultName());
        QCOMPARE(Microphones::inUseName(), std::optional<QString>(QStringLiteral("Sine source at 440 Hz")));

        // Without this reset the count from the first recording would satisfy the wait below at
        // once.
        listener.levels = 0;
        QCOMPARE(await(recorder.start(Microphones::chosen())), std::optional<CaptureError>());
        QCOMPARE(recorder.lastStart()->micName, QStringLiteral("Sine source at 440 Hz"));
        QTRY_VERIFY_WITH_TIMEOUT(listener.levels >= 20, 20000);
        const Recording fallback = await(recorder.stop());
        QVERIFY(qAbs(SoundServer::frequency(fallback.samples, Recording::sampleRate) - 440) < 20);
        // The choice is not tied to this recorder, so it is cleared for the tests that follow.
        Microphones::setChosen(std::nullopt);
    }

    void stopWaitsForAStartThatIsWaitingForSound()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        AudioRecorder recorder;
        // Stopping a recorder that was never started gives an empty recording rather than an error
        // or an endless wait.
        QCOMPARE(await(recorder.stop()).duration(), 0.0);

        recorder.setFirstWait(0.3);
        recorder.setRetryWait(0.3);
        // Deliberately not awaited: on a silent source this start is still waiting for sound when
        // stop() is called on the next line.
        const QFuture<std::optional<CaptureError>> start = recorder.start(silent);
        QFuture<Recording> stop = recorder.stop();
        // Blocks without running the event loop, so both futures have to finish without help from
        // this thread.
        stop.waitForFinished();
        // The start finished before the stop did, and with success: the stop did not cut it short.
        QVERIFY(start.isFinished());
        QCOMPARE(start.result(), std::optional<CaptureError>());
        QCOMPARE(stop.result().peak(), 0.0f);
    }

    void aRecordingStopsByItselfAtItsLimit()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        AudioRecorder recorder;
        Listener listener;
        listener.attach(recorder);
        recorder.setMaxDuration(0.25);
        QCOMPARE(await(recorder.start(sine)), std::optional<CaptureError>());
        QTRY_VERIFY_WITH_TIMEOUT(listener.limitReached, 20000);
        const Recording recording = await(recorder.stop());
        // The limit is exact to the sample: 0.25 s at 16000 Hz is 4000, and whatever the last
        // buffer held beyond that is cut.
        QCOMPARE(recording.samples.size(), std::size_t(4000));
        QVERIFY(recording.peak() > 0.1f);
    }

    // The rows follow the ways to end without a microphone: nothing to choose from, a monitor as
    // the default, a source without a usable format, and a stream that fails at its first start or
    // at its restart.
    void noMicrophone_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("defaultIsMonitor");
        QTest::addColumn<bool>("withoutFormat");
        QTest::addColumn<int>("failingStart");
        QTest::addRow("no source at all") << false << false << false << -1;
        QTest::addRow("only the monitor of an output") << false << true << false << -1;
        QTest::addRow("an input without sample rate") << true << false << true << -1;
        QTest::addRow("a stream that does not start") << true << false << false << 0;
        QTest::addRow("a restart that does not start") << true << false << false << 1;
    }

    void noMicrophone()
    {
        QFETCH(bool, withSource);
        QFETCH(bool, defaultIsMonitor);
        QFETCH(bool, withoutFormat);
        QFETCH(int, failingStart);
        FakeAudioDevices devices;
        // Declared after the devices and before the recorder, so that on leaving the recorder goes
        // first, then the installation, then the devices it pointed to.
        FakeAudioScope scope(devices);
        if (withSource) {
            AudioSource mic = FakeAudioDevices::source(3, QStringLiteral("mic"));
            if (withoutFormat)
                mic.sampleRate = 0;
            devices.sourceList.push_back(mic);
            devices.defaultName = mic.name;
        }
        if (defaultIsMonitor) {
            devices.sourceList.push_back(FakeAudioDevices::source(1, QStringLiteral("out.monitor"), true));
            devices.defaultName = QStringLiteral("out.monitor");
        }
        devices.failingStart = failingStart;
        // A single zero sample makes the first start succeed but stay silent, so the recorder
        // restarts. With failingStart at 1 it is that second start which fails.
        devices.buffersPerStart = {{{0.0f}}};

        AudioRecorder recorder;
        recorder.setFirstWait(0.05);
        // No source is called "gone", so a row that has a source reaches it through the default.
        QCOMPARE(await(recorder.start(QStringLiteral("gone"))), std::optional<CaptureError>(CaptureError::noMicrophone));
        // A failed start leaves no report behind.
        QVERIFY(!recorder.lastStart());
        QCOMPARE(await(recorder.stop()).peak(), 0.0f);
    }

    // The listening texts name the device as it is shown, without its hidden characters.
    void theReportNamesTheMicrophoneAsItIsShown()
    {
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        AudioSource source = FakeAudioDevices::source(8, QStringLiteral("odd"));
        // The description holds direction marks, a bell character and a line break; the name
        // expected below is what remains without them.
        source.description = QString::fromUtf8("\u202Eodd\u202C\x07 mic\n");
        devices.sourceList = {source};
        devices.defaultName = source.name;
        // Sound in the very first buffer, so no restart is needed.
        devices.buffersPerStart = {{{0.5f, 0.25f}}};
        AudioRecorder recorder;
        QCOMPARE(await(recorder.start(std::nullopt)), std::optional<CaptureError>());
        QCOMPARE(recorder.lastStart()->micName, QStringLiteral("odd mic"));
        await(recorder.stop());
    }

    void theRestartIsReportedAndTheFirstBufferCountedOnce()
    {
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        devices.sourceList = {FakeAudioDevices::source(7, QStringLiteral("usb"))};
        devices.sourceList[0].transport = MicSpeed::code("usb ");
        devices.defaultName = QStringLiteral("usb");
        // The first start gives three zeros, which count as silence and cause the restart; the
        // second gives two buffers, the first of them with sound.
        devices.buffersPerStart = {{{0.0f, 0.0f, 0.0f}}, {{0.0f, 1.5f, -2.0f}, {0.25f}}};

        AudioRecorder recorder;
        Listener listener;
        listener.attach(recorder);
        recorder.setFirstWait(0.05);
        recorder.setRetryWait(0.05);
        QCOMPARE(await(recorder.start(std::nullopt)), std::optional<CaptureError>());
        const MicStartReport report = *recorder.lastStart();
        QVERIFY(report.restarted);
        QCOMPARE(report.micName, QStringLiteral("usb description"));
        QVERIFY(report.summary().startsWith(QStringLiteral("USB mic started in ")));
        QCOMPARE(listener.firstAudio.load(), 1);
        // One report for each buffer over both starts: one from the silent start and two from the
        // restart.
        QCOMPARE(listener.levels.load(), 3);
        // The level is capped at 1 although the loudest sample is -2.0.
        QCOMPARE(listener.highestLevel.load(), 1.0f);
        // Samples are kept as delivered, not clipped.
        QCOMPARE(await(recorder.stop()).samples, (std::vector<float>{0, 0, 0, 0, 1.5f, -2.0f, 0.25f}));

        // The same device keeps its stream; another default rebuilds it.
        QCOMPARE(await(recorder.start(std::nullopt)), std::optional<CaptureError>());
        // These later starts are past the end of the script and deliver nothing, yet they succeed.
        // Still one engine, though it has been started several times.
        QCOMPARE(devices.enginesMade, 1);
        devices.sourceList.push_back(FakeAudioDevices::source(8, QStringLiteral("headset")));
        devices.defaultName = QStringLiteral("headset");
        QCOMPARE(await(recorder.start(std::nullopt)), std::optional<CaptureError>());
        // The change of default alone is enough for a new engine, even though start() was again
        // given no name.
        QCOMPARE(devices.enginesMade, 2);
    }
};

WENDLOW_TEST_MAIN(TestAudioRecorder)
#include "tst_AudioRecorder.moc"
