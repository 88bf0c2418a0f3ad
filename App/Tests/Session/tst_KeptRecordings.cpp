// What becomes of a dictation's audio when it ends without being typed: a cancel whose
// recording cannot be kept on a full disk says so, and a quit keeps what is still in progress
// as a cancel keeps it, without typing it afterwards.
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "InsertKit/Inserter.h"
#include "Session/DictationNotices.h"
#include "Session/DictationSession.h"
#include "Session/QuitKeeping.h"
#include "SmallVolume.h"
#include "Store/AudioFiles.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContext.h"
#include "Surfaces/Notice.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <stdexcept>

using Phase = DictationSession::Phase;
using StartedBy = DictationSession::StartedBy;

namespace {

constexpr int longWait = 20000;

QString noticeText()
{
    return Notice::current() ? Notice::current()->message() : QString();
}

} // namespace

class TestKeptRecordings : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;

    QList<Dictation *> records(DictationStatus status) { return m_fixture->records(status); }

    void makeSession(std::shared_ptr<CleanupStep> cleanup = {})
    {
        m_session.reset();
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession(std::move(cleanup));
    }

    // Starts a dictation and lets the microphone record for long enough to be kept. Waits on
    // the audio the recorder holds, so a slow machine only makes it wait longer.
    bool listenAndRecord()
    {
        m_session->start(StartedBy::toggle);
        return m_session->phase() == Phase::listening
               && QTest::qWaitFor([&] { return m_session->recorder().recordedSeconds() >= 0.9; }, longWait);
    }

private Q_SLOTS:
    void init()
    {
        Defaults::shared().remove(KeepHistory::defaultsKey);
        Microphones::setChosen(QStringLiteral("wendlow_sine"));
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        // No accessibility here: a typed text would stay on the clipboard, where the test reads it.
        Inserter::shared().setAccessibilityCheck([] { return false; });
        QGuiApplication::clipboard()->clear();
        Notice::show(u"before"_qs);
    }

    void cleanup()
    {
        if (m_session)
            m_session->recorder().discard().waitForFinished();
        m_session.reset();
        m_fixture.reset();
    }

    void aCancelThatCannotKeepItsRecordingSaysSo_data()
    {
        QTest::addColumn<bool>("roomForAudio");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("kept"); // cancelled records, in memory or stored
        QTest::newRow("no room for the recording")
            << false << DictationNotices::cancelledNotKeptText(WriteFailure::diskFull) << 0;
        QTest::newRow("room for the recording, none for its record")
            << true << DictationNotices::cancelledNotStoredText(WriteFailure::diskFull) << 1;
    }

    void aCancelThatCannotKeepItsRecordingSaysSo()
    {
        QFETCH(bool, roomForAudio);
        QFETCH(QString, notice);
        QFETCH(int, kept);
        SmallVolume volume(4 * 1024 * 1024);
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            cleanup();
            qputenv("XDG_DATA_HOME", dataHome);
        });
        qputenv("XDG_DATA_HOME", QFile::encodeName(volume.path()));
        makeSession();
        QTemporaryDir elsewhere;
        if (roomForAudio)
            QVERIFY(QFile::link(elsewhere.path(), AudioFiles::folder()));
        QVERIFY(volume.fill());

        QVERIFY(listenAndRecord());
        m_session->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), notice, longWait);
        QCOMPARE(records(DictationStatus::cancelled).size(), kept);
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 0);
        if (kept)
            QVERIFY(AudioFiles::exists(records(DictationStatus::cancelled).first()->audioFileName()));
    }

    // What the last quit could not keep is told until the user has seen it: its notice's time
    // ran out, or the user closed it. A launch that quits while it shows, or another notice
    // shown over it, leaves it due for the next launch.
    void aQuitLossIsToldUntilItIsSeen_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("due");
        QTest::newRow("the program quits while it shows") << "quit" << true;
        QTest::newRow("another notice over it") << "replaced" << true;
        QTest::newRow("its time runs out") << "time" << false;
        QTest::newRow("the user closes it") << "closed" << false;
    }

    void aQuitLossIsToldUntilItIsSeen()
    {
        QFETCH(QString, end);
        QFETCH(bool, due);
        makeSession();
        Notice::setManualTicks(true);
        const auto restore = qScopeGuard([] {
            Notice::setManualTicks(false);
            Defaults::shared().remove(QuitKeeping::lossKey);
        });
        Defaults::shared().setString(QuitKeeping::lossKey, WriteFailure(WriteFailure::diskFull).rawValue());

        QuitKeeping::showLoss(m_fixture->container().mainContext());
        QCOMPARE(noticeText(), DictationNotices::quitLossText(WriteFailure::diskFull));
        if (end == u"replaced"_qs) {
            Notice::show(u"later"_qs);
        } else if (end == u"time"_qs) {
            for (int step = 0; step < 1000 && Notice::current(); ++step)
                Notice::tick();
            QVERIFY(!Notice::current());
        } else if (end == u"closed"_qs) {
            Notice::current()->closeButton()->click();
        }
        QCOMPARE(Defaults::shared().string(QuitKeeping::lossKey).has_value(), due);
    }

    // A dictation the disk stopped taking while it was recorded: the next launch says how much
    // of it is kept once its journal is a record; while the journal still waits for a store that
    // takes it, nothing yet; when nothing of it is left, that it could not be kept.
    void aCutDictationIsToldWithWhatWasKept_data()
    {
        QTest::addColumn<QString>("left"); // what the quit's journal became
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("due");
        QTest::newRow("a record of 1.5 s") << "record" << DictationNotices::quitCutText(1.5, WriteFailure::diskFull) << false;
        QTest::newRow("the journal still waits") << "journal" << u"before"_qs << true;
        QTest::newRow("nothing") << "nothing" << DictationNotices::quitLossText(WriteFailure::diskFull) << false;
    }

    void aCutDictationIsToldWithWhatWasKept()
    {
        QFETCH(QString, left);
        QFETCH(QString, notice);
        QFETCH(bool, due);
        makeSession();
        Notice::setManualTicks(true);
        const auto restore = qScopeGuard([] {
            Notice::setManualTicks(false);
            Defaults::shared().remove(QuitKeeping::cutKey);
        });
        const QUuid id = QUuid::createUuid();
        ModelContext &context = m_fixture->container().mainContext();
        if (left == u"record"_qs) {
            QVERIFY(context.insert(new Dictation({.id = id, .status = DictationStatus::interrupted, .duration = 1.5})));
            QVERIFY(context.save());
        } else if (left == u"journal"_qs) {
            QVERIFY(QDir().mkpath(AudioFiles::folder()));
            QFile journal(AudioFiles::folder() + u"/"_qs + id.toString(QUuid::WithoutBraces).toUpper() + u".wav.journal"_qs);
            QVERIFY(journal.open(QIODevice::WriteOnly));
        }
        Defaults::shared().setString(QuitKeeping::cutKey, id.toString(QUuid::WithoutBraces) + u" "_qs
                                                              + WriteFailure(WriteFailure::diskFull).rawValue());

        QuitKeeping::showLoss(context);
        QCOMPARE(noticeText(), notice);
        for (int step = 0; step < 1000 && Notice::current(); ++step)
            Notice::tick();
        QCOMPARE(Defaults::shared().string(QuitKeeping::cutKey).has_value(), due);
    }

    // A dictation whose cleanup is still running at the quit: its audio is kept as an
    // interrupted record before the quit's wait ends, and the cleanup's late answer types and
    // stores nothing.
    void aQuitKeepsADictationStillBeingCleanedUp()
    {
        auto cleanup = std::make_shared<FakeCleanup>();
        cleanup->held = true;
        // A failed answer goes on at once, with nothing left for a worker thread.
        cleanup->answer = [](const QString &) -> QString { throw std::runtime_error("too late"); };
        makeSession(cleanup);
        QVERIFY(listenAndRecord());
        m_session->stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), Phase::cleaning, longWait);

        QVERIFY(m_session->keepForQuit(longWait));
        QCOMPARE(m_session->phase(), Phase::idle);
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 1);
        QCOMPARE(records(DictationStatus::interrupted).size(), 1);
        QVERIFY(AudioFiles::exists(records(DictationStatus::interrupted).first()->audioFileName()));

        QSignalSpy saved(m_session.get(), &DictationSession::recordSaved);
        cleanup->release();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(saved.size(), 0);
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(noticeText(), u"before"_qs);
    }

    // A quit while listening stops the recorder and keeps what it heard as an interrupted
    // record; nothing starts afterwards.
    void aQuitKeepsADictationStillListening()
    {
        makeSession();
        QVERIFY(listenAndRecord());
        QVERIFY(m_session->keepForQuit(longWait));
        QCOMPARE(m_session->phase(), Phase::idle);
        QCOMPARE(records(DictationStatus::interrupted).size(), 1);
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 1);
        QVERIFY(records(DictationStatus::interrupted).first()->duration() >= 0.9);

        m_session->start(StartedBy::toggle);
        QCOMPARE(m_session->phase(), Phase::idle);
    }
};

WENDLOW_TEST_MAIN_WITH(TestKeptRecordings, QApplication)
#include "tst_KeptRecordings.moc"
