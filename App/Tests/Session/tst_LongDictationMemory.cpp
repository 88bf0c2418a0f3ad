// A long dictation is held in memory once: from the first sample to the transcription the
// session, the recorder and the transcriber share one copy of its audio (the journal writes it
// to disk as it comes), and an idle session holds none. Twenty minutes are fed to the real
// recorder faster than real time by a stand-in stream; the recogniser hears nothing, so the
// dictation ends as one without speech.
#include "FedMicrophone.h"
#include "ResidentMemory.h"
#include "SilentSpeech.h"

#include "CaptureKit/Microphones.h"
#include "CaptureKit/Recording.h"
#include "Session/DictationSession.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using Phase = DictationSession::Phase;

namespace {

constexpr int longWait = 120000;
constexpr double minutes = 20;
constexpr double audioMib = minutes * 60 * Recording::sampleRate * sizeof(float) / (1024.0 * 1024.0);

} // namespace

class TestLongDictationMemory : public QObject
{
    Q_OBJECT

private:
    FedMicrophone m_microphone;
    QTemporaryDir m_models;
    std::unique_ptr<ModelContainer> m_container;
    std::unique_ptr<DictationSession> m_session;

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        AudioDevices::setForTesting(&m_microphone);
        Microphones::setChosen(FedMicrophone::source);
        m_container = WendlowStore::container(true);
        m_session = std::make_unique<DictationSession>(
            m_container->mainContext(), SilentSpeech::sessionParts(m_models.filePath(QStringLiteral("parakeet-v3"))));
        m_session->setMicrophoneCheck([]() -> std::optional<bool> { return true; });
    }

    void cleanupTestCase()
    {
        m_session.reset();
        AudioDevices::setForTesting(nullptr);
    }

    // Held once while it grows and while it is transcribed (a copy of the recording anywhere
    // would hold it twice), and let go once the session is idle.
    void aLongDictationIsHeldOnce()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double before = ResidentMemory::now();
        ResidentMemory::resetPeak();
        const auto frames = std::size_t(minutes * 60 * Recording::sampleRate);
        m_microphone.delivered = 0;
        m_microphone.frames = frames;
        m_session->start(DictationSession::StartedBy::toggle);
        QTRY_VERIFY_WITH_TIMEOUT(m_microphone.delivered >= frames, longWait);
        QCOMPARE(m_session->phase(), Phase::listening);
        const double listening = ResidentMemory::now() - before;
        QVERIFY2(listening > 0.9 * audioMib, qPrintable(QString::number(listening)));

        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::idle, longWait);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double peak = ResidentMemory::peak() - before;
        const double idle = ResidentMemory::now() - before;
        const QString figures = QStringLiteral("audio %1 MiB, listening %2, peak %3, idle %4")
                                    .arg(audioMib)
                                    .arg(listening)
                                    .arg(peak)
                                    .arg(idle);
        QVERIFY2(peak < 1.5 * audioMib, qPrintable(figures));
        QVERIFY2(idle < 0.5 * audioMib, qPrintable(figures));
    }
};

WENDLOW_TEST_MAIN_WITH(TestLongDictationMemory, QApplication)
#include "tst_LongDictationMemory.moc"
