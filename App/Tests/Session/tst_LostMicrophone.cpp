// A dictation whose microphone goes away while it listens (unplugged, its source unloaded): the
// real stream ends with it, so the stop fails and the dictation ends as failed, with what was
// recorded until then kept in History for another try; the next dictation records as usual. The
// sound server is one of this test's own.
#include "PrivateSoundServer.h"
#include "SessionFixture.h"

#include "AudioFiles.h"
#include "AudioRecorder.h"
#include "Dictation.h"
#include "Inserter.h"
#include "Microphones.h"
#include "Pactl.h"
#include "Session/DictationSession.h"
#include "Surfaces/LastNotice.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

using Phase = DictationSession::Phase;
using StartedBy = DictationSession::StartedBy;

namespace {

constexpr int longWait = 30000;

} // namespace

class TestLostMicrophone : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSoundServer> m_server;
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        m_server = std::make_unique<PrivateSoundServer>();
        QVERIFY(m_server->isReady());
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        // No accessibility here: the text goes to the clipboard.
        Inserter::shared().setAccessibilityCheck([] { return false; });
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_session->setMicrophoneCheck([]() -> std::optional<bool> { return true; });
    }

    void cleanupTestCase()
    {
        if (m_session)
            m_session->recorder().discard().waitForFinished();
        m_session.reset();
        m_fixture.reset();
        m_server.reset();
    }

    void aMicrophoneThatGoesAwayEndsTheDictationAsFailed()
    {
        const QString name = QStringLiteral("wendlow_going");
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                      QStringLiteral("source_name=") + name, QStringLiteral("frequency=440"),
                                      QStringLiteral("rate=48000")});
        QVERIFY(!module.isEmpty());
        auto unload = qScopeGuard([&] { pactl({QStringLiteral("unload-module"), module}); });
        QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::deviceID(name).has_value(), longWait);
        Microphones::setChosen(name);
        const auto unchoose = qScopeGuard([] { Microphones::setChosen(std::nullopt); });

        m_session->start(StartedBy::toggle);
        QCOMPARE(m_session->phase(), Phase::listening);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().recordedSeconds() >= 1.0, longWait);
        unload.dismiss();
        pactl({QStringLiteral("unload-module"), module});
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRecorder::deviceID(name).has_value(), longWait);
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);

        QVERIFY(m_fixture->records(DictationStatus::typed).isEmpty());
        const QList<Dictation *> failed = m_fixture->records(DictationStatus::failed);
        QCOMPARE(failed.size(), 1);
        QVERIFY(AudioFiles::exists(failed.first()->audioFileName()));
        QVERIFY(AudioFiles::load(*failed.first()->audioFileName())->size() >= std::size_t(0.9 * 16000));
        QCOMPARE(LastNotice::current() ? LastNotice::current()->text : QString(),
                 DictationSession::transcriptionFailedText());

        // The server's own microphone: the next dictation records and types.
        Microphones::setChosen(QStringLiteral("wendlow_sine"));
        m_session->start(StartedBy::toggle);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().recordedSeconds() >= 1.0, longWait);
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCOMPARE(m_fixture->records(DictationStatus::typed).size(), 1);
    }
};

WENDLOW_TEST_MAIN_WITH(TestLostMicrophone, QApplication)
#include "tst_LostMicrophone.moc"
