// Dictations while the sound server is stopped (SIGSTOP): during a start, and during a stop
// for longer than any wait of the program or of the sound server's client library. The main
// thread keeps answering all along, the dictation goes on without its tones (a stop the server
// never answered still has every sample until the stop, so it is typed, and the stream is given
// up rather than left open), and once the server runs again the next dictation sounds its tones
// and types as before. The server is one of this test's own, so
// stopping it holds up no test beside this one.
#include "PrivateSoundServer.h"
#include "SessionFixture.h"
#include "SoundServerStreams.h"
#include "WatchedDevices.h"

#include "CaptureKit/Microphones.h"
#include "InsertKit/Inserter.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Session/SoundStyle.h"
#include "Session/Tones.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/LastNotice.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

using Phase = DictationSession::Phase;
using StartedBy = DictationSession::StartedBy;

namespace {

constexpr int longWait = 30000;
// The client library gives up on an answer of the server after 30 s; the program's own waits
// end after a few seconds.
constexpr int frozenMs = 35000;

// Stops a process at once and lets it go on from a thread of its own, so that a main thread
// held up by the stopped process could not delay the end. Every second while it is stopped
// the thread asks the main thread for an answer and waits for it (at most a minute, keeping the
// process stopped meanwhile); an answer that does not come counts as missed.
class Freeze
{
public:
    Freeze(pid_t process, int ms, QObject *mainThread)
        : m_process(process)
    {
        m_stopped = ::kill(process, SIGSTOP) == 0;
        m_thread = std::thread([this, ms, mainThread] { run(ms, mainThread); });
    }

    ~Freeze()
    {
        m_thread.join();
        ::kill(m_process, SIGCONT);
    }

    bool stopped() const { return m_stopped; }
    bool isOver() const { return m_over.load(); }
    int answered() const { return m_answered.load(); }
    int missed() const { return m_missed.load(); }

private:
    void run(int ms, QObject *mainThread)
    {
        using namespace std::chrono;
        const auto end = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < end) {
            std::this_thread::sleep_for(std::min<steady_clock::duration>(seconds(1), end - steady_clock::now()));
            const auto answer = std::make_shared<std::atomic_bool>(false);
            QMetaObject::invokeMethod(mainThread, [answer] { answer->store(true); }, Qt::QueuedConnection);
            const auto giveUp = steady_clock::now() + minutes(1);
            while (!answer->load() && steady_clock::now() < giveUp)
                std::this_thread::sleep_for(milliseconds(10));
            if (!answer->load()) {
                ++m_missed;
                break;
            }
            ++m_answered;
        }
        ::kill(m_process, SIGCONT);
        m_over.store(true);
    }

    pid_t m_process;
    bool m_stopped = false;
    std::atomic_bool m_over{false};
    std::atomic_int m_answered{0};
    std::atomic_int m_missed{0};
    std::thread m_thread;
};

} // namespace

class TestFrozenSoundServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSoundServer> m_server;
    std::unique_ptr<WatchedDevices> m_devices;
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<Permissions> m_permissions;
    bool m_toneHeard = false;

    QList<Dictation *> typed() { return m_fixture->records(DictationStatus::typed); }

    // Waits for a condition while listening for our playback streams on the server: a tone is
    // short, so it is looked for all along the wait.
    bool waitHearing(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor([&] {
            m_toneHeard = m_toneHeard || ourSinkInputs() > 0;
            return condition();
        }, longWait);
    }

    // Starts a dictation and lets the microphone record for about a second, once the session has
    // taken the start (its tone and indicator): the source can hand over its first second in one
    // burst, before that.
    bool listen()
    {
        m_session->start(StartedBy::toggle);
        if (m_session->phase() != Phase::listening)
            return false;
        if (!waitHearing([&] { return m_session->recorder().lastStart().has_value(); }))
            return false;
        if (!waitHearing([&] { return Indicator::model().state() == Indicator::State::listening; }))
            return false;
        return waitHearing([&] { return m_session->recorder().recordedSeconds() >= 1.0; });
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        m_server = std::make_unique<PrivateSoundServer>();
        QVERIFY(m_server->isReady());
        m_devices = std::make_unique<WatchedDevices>();
        Microphones::setChosen(QStringLiteral("wendlow_sine"));
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        SoundStyle::apply(SoundStyle::chime, std::nullopt, false);
        // No accessibility here: the text goes to the clipboard.
        Inserter::shared().setAccessibilityCheck([] { return false; });
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        // The start is checked from the permission probe's reading, as in the program.
        m_permissions = std::make_unique<Permissions>();
        m_permissions->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(m_permissions->hasReading(), longWait);
        QCOMPARE(m_permissions->microphone(), Permissions::Microphone::granted);
        m_session->setMicrophoneCheck([this]() -> std::optional<bool> {
            return m_permissions->microphone() == Permissions::Microphone::granted;
        });
    }

    void cleanupTestCase()
    {
        if (m_session)
            m_session->recorder().discard().waitForFinished();
        m_session.reset();
        m_fixture.reset();
        m_permissions.reset();
        m_devices.reset();
        m_server.reset();
    }

    // With the sound server hung, a start is checked from the permission probe's reading, as in
    // the program: the main thread keeps answering while the recorder waits, and the dictation
    // completes once the server runs again.
    void aHungSoundServerDelaysNothingAtStart()
    {
        const qsizetype before = typed().size();
        const pid_t server = pid_t(m_server->processId());
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(20);
        QVERIFY(::kill(server, SIGSTOP) == 0);
        auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        m_session->start(StartedBy::toggle);
        QCOMPARE(m_session->phase(), Phase::listening);
        // The timer keeps ticking while the recorder still waits for the server.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 10, longWait);
        QVERIFY(!m_session->recorder().lastStart().has_value());
        ::kill(server, SIGCONT);
        resume.dismiss();

        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        // a recording needs half a second to be kept
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().recordedSeconds() >= 0.9, longWait);
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCOMPARE(typed().size(), before + 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), typed().last()->text());
    }

    // A start that the frozen server never answers names the server, not the microphone.
    void aStartTheFrozenServerDoesNotAnswerNamesIt()
    {
        const pid_t server = pid_t(m_server->processId());
        QVERIFY(::kill(server, SIGSTOP) == 0);
        auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        m_session->start(StartedBy::toggle);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QVERIFY(LastNotice::current());
        QCOMPARE(LastNotice::current()->text, DictationNotices::soundServerDownText());
    }

    void aFrozenSoundServerHoldsUpNothing()
    {
        const qsizetype before = typed().size();
        // While the server answers, a dictation sounds its tones.
        QVERIFY(listen());
        m_session->stop();
        QVERIFY(waitHearing([&] { return m_session->phase() == Phase::idle; }));
        QVERIFY(waitHearing([&] { return m_toneHeard; }));
        QCOMPARE(typed().size(), before + 1);

        QVERIFY(listen());
        {
            Freeze freeze(pid_t(m_server->processId()), frozenMs, this);
            QVERIFY(freeze.stopped());
            m_session->stop();
            QCOMPARE(m_session->phase(), Phase::transcribing);
            // More tones for the stopped server: the cancel tone, and a preview of Settings.
            Tones::play(QString::fromLatin1(SoundStyle::cancelTone));
            SoundStyle::preview(SoundStyle::pop, SoundStyle::bell);
            QTRY_VERIFY_WITH_TIMEOUT(freeze.isOver(), frozenMs + 5 * 60000);
            QCOMPARE(freeze.missed(), 0);
            QVERIFY(freeze.answered() > 0);
        }
        // The recorder gave up on the stopped server after its own wait, with every sample
        // until the stop: the dictation was typed, and nothing failed.
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCOMPARE(typed().size(), before + 2);
        QVERIFY(!typed().last()->text().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), typed().last()->text());
        QVERIFY(m_fixture->records(DictationStatus::failed).isEmpty());

        // Nothing asked of the stopped server lingers on it: no tone, and no record stream of
        // the stop it did not answer; the next dictation sounds its tones again.
        QTRY_COMPARE_WITH_TIMEOUT(ourSinkInputs(), 0, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(ourRecordStreams(), 0, longWait);
        m_toneHeard = false;
        QVERIFY(listen());
        m_session->stop();
        QVERIFY(waitHearing([&] { return m_session->phase() == Phase::idle; }));
        QVERIFY(waitHearing([&] { return m_toneHeard; }));
        QCOMPARE(typed().size(), before + 3);
        QVERIFY(!typed().last()->text().isEmpty());
        // All along, the devices were read off the main thread only.
        QCOMPARE(m_devices->mainThreadCalls.load(), 0);
        QVERIFY(m_devices->otherCalls.load() > 0);
    }
};

WENDLOW_TEST_MAIN_WITH(TestFrozenSoundServer, QApplication)
#include "tst_FrozenSoundServer.moc"
