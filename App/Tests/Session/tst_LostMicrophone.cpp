// A dictation whose microphone goes away while it listens (unplugged, its source unloaded), or
// whose sound server stops: the real stream ends with it, and the dictation ends at once as
// failed, with what was recorded until then kept in History for another try and a notice that
// names what happened; the next dictation records as usual. The sound server is one of this
// test's own.
#include "PrivateSoundServer.h"
#include "Session/DictationNotices.h"
#include "SessionFixture.h"

#include "CaptureKit/AudioRecorder.h"
#include "CaptureKit/Microphones.h"
#include "InsertKit/Inserter.h"
#include "Pactl.h"
#include "Session/DictationSession.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Surfaces/LastNotice.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using Phase = DictationSession::Phase;
using StartedBy = DictationSession::StartedBy;

Q_DECLARE_METATYPE(StreamEnd)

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

    void aStreamThatEndsEndsTheDictationAsFailed_data()
    {
        QTest::addColumn<StreamEnd>("end");
        QTest::newRow("the microphone is unplugged") << StreamEnd::microphoneGone;
        QTest::newRow("the sound server stops") << StreamEnd::soundServerStopped;
    }

    void aStreamThatEndsEndsTheDictationAsFailed()
    {
        QFETCH(StreamEnd, end);
        const QString name = QStringLiteral("wendlow_going");
        const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                                      QStringLiteral("source_name=") + name, QStringLiteral("frequency=440"),
                                      QStringLiteral("rate=48000")});
        QVERIFY(!module.isEmpty());
        auto unload = qScopeGuard([&] { pactl({QStringLiteral("unload-module"), module}); });
        QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::deviceID(name).has_value(), longWait);
        Microphones::setChosen(name);
        const auto unchoose = qScopeGuard([] { Microphones::setChosen(std::nullopt); });
        const qsizetype failedBefore = m_fixture->records(DictationStatus::failed).size();
        const qsizetype typedBefore = m_fixture->records(DictationStatus::typed).size();

        m_session->start(StartedBy::toggle);
        QCOMPARE(m_session->phase(), Phase::listening);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().recordedSeconds() >= 1.0, longWait);
        unload.dismiss();
        if (end == StreamEnd::microphoneGone) {
            pactl({QStringLiteral("unload-module"), module});
        } else {
            QVERIFY(::kill(pid_t(m_server->processId()), SIGKILL) == 0);
        }
        // No stop from the user: the dictation ends by itself, and says why.
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);

        QCOMPARE(m_fixture->records(DictationStatus::typed).size(), typedBefore);
        const QList<Dictation *> failed = m_fixture->records(DictationStatus::failed);
        QCOMPARE(failed.size(), failedBefore + 1);
        QVERIFY(AudioFiles::exists(failed.last()->audioFileName()));
        QVERIFY(AudioFiles::load(*failed.last()->audioFileName())->size() >= std::size_t(0.9 * 16000));
        QCOMPARE(LastNotice::current() ? LastNotice::current()->text : QString(),
                 DictationNotices::streamEndedText(end));

        // The server's own microphone (on a server started again): the next dictation records
        // and types.
        if (end == StreamEnd::soundServerStopped) {
            m_server.reset();
            m_server = std::make_unique<PrivateSoundServer>();
            QVERIFY(m_server->isReady());
        }
        Microphones::setChosen(QStringLiteral("wendlow_sine"));
        QTRY_VERIFY_WITH_TIMEOUT(AudioRecorder::deviceID(u"wendlow_sine"_qs).has_value(), longWait);
        m_session->start(StartedBy::toggle);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().recordedSeconds() >= 1.0, longWait);
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCOMPARE(m_fixture->records(DictationStatus::typed).size(), typedBefore + 1);
    }
};

WENDLOW_TEST_MAIN_WITH(TestLostMicrophone, QApplication)
#include "tst_LostMicrophone.moc"
