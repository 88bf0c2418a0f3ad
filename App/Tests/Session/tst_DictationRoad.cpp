// One dictation along the whole road on the test desktop: a double tap of left Alt typed
// through XTest reaches the real listener and hotkey controller, the real recorder records a
// sound-server source that hears noise, the tiny speech model hears its word, and the text is
// pasted into a real Qt text field of another program, with the tones and a history record.
#include "Session/DictationNotices.h"
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "DesktopTest.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/InputAccess.h"
#include "HotkeyLog.h"
#include "KeyboardLocker.h"
#include "InsertKit/FocusReturn.h"
#include "NoiseSource.h"
#include "Session/DictationNotices.h"
#include "Session/DictationSession.h"
#include "SoundServerStreams.h"
#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/Notice.h"
#include "Surfaces/NoticeView.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

constexpr int longWait = 20000;

} // namespace

class TestDictationRoad : public QObject
{
    Q_OBJECT

    NoiseSource m_noise;
    std::unique_ptr<TargetProgram> m_target;
    std::unique_ptr<TestInputDevice> m_keys;
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_controller;

    ModelContext &context() { return m_fixture->container().mainContext(); }

    QList<Dictation *> records(DictationStatus status) { return m_fixture->records(status); }

    void doubleTapAlt() { m_keys->doubleTap(TestInputDevice::leftAlt); }

    // Double tap, and wait until the microphone runs, the session has taken the start (tone
    // and indicator) and a second is recorded. The source can hand over its first second in one
    // burst, before the session has handled the start. The start tone is short: the sound
    // server is asked for our streams all along the start, so a tone that has already ended is
    // still seen.
    bool startByHotkey()
    {
        m_toneSeen = false;
        const auto watching = [&](auto condition) {
            return [&, condition] {
                m_toneSeen = m_toneSeen || ourSinkInputs() > 0;
                return condition();
            };
        };
        doubleTapAlt();
        if (!QTest::qWaitFor(watching([&] { return m_session->phase() == DictationSession::Phase::listening; }), longWait))
            return false;
        if (!QTest::qWaitFor(watching([&] { return m_session->recorder().lastStart().has_value(); }), longWait))
            return false;
        if (!QTest::qWaitFor(watching([&] { return Indicator::model().state() == Indicator::State::listening; }),
                             longWait))
            return false;
        return QTest::qWaitFor(watching([&] { return m_session->recorder().recordedSeconds() >= 1.0; }), longWait);
    }

    bool m_toneSeen = false;

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        FocusReturn::shared().start();
        QVERIFY(m_noise.start());
        Microphones::setChosen(m_noise.name());
        m_target = std::make_unique<TargetProgram>(TargetProgram::Kind::qt, u"Road"_qs);
        QVERIFY(m_target->start());
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_controller = std::make_unique<HotkeyController>(*m_session);
        m_controller->setScreenLock(&m_session->screenLock());
        m_controller->syncTap(InputAccess::isGranted());
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->tapIsRunning(), longWait);
    }

    void init()
    {
        // A test that failed half-way leaves no dictation running for the next one.
        if (m_session->phase() != DictationSession::Phase::idle)
            m_session->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
        SpeechModel::setChosen(SpeechModel::parakeetV3);
        QVERIFY(m_target->set("line", QString()));
        QVERIFY(m_target->focus("line"));
        QVERIFY(DesktopTest::bringToFront(*m_target));
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        if (m_session)
            m_session->recorder().discard().waitForFinished();
        m_session.reset();
        m_target.reset();
    }

    void hotkeyToPastedText()
    {
        QVERIFY(startByHotkey());
        // The start tone, handed over with the start.
        QTRY_VERIFY_WITH_TIMEOUT(m_toneSeen || (m_toneSeen = ourSinkInputs() > 0), longWait);
        doubleTapAlt();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), 1);
        QCOMPARE(typed.first()->text().toLower(), u"hello"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(m_target->get("line"), typed.first()->text(), longWait);
    }

    void hotkeyThenEscapeCancels()
    {
        const int before = records(DictationStatus::cancelled).size();
        QVERIFY(startByHotkey());
        m_keys->tap(TestInputDevice::escape);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::cancelled).size(), before + 1, longWait);
        QVERIFY(records(DictationStatus::cancelled).last()->duration() >= 0.5);
        QTest::qWait(300);
        QCOMPARE(m_target->get("line"), QString());
    }

    void ownWindowRaisedRightAfterStop_data()
    {
        QTest::addColumn<bool>("textField");
        QTest::newRow("a window without a text field") << false;
        QTest::newRow("a window with its text field focused") << true;
    }

    // Wherever focus is when the text is placed, it is typed there or the notice says it is on
    // the clipboard.
    void ownWindowRaisedRightAfterStop()
    {
        QFETCH(bool, textField);
        QVERIFY(m_target->command("copy-text " + TargetProgram::encoded(u"previous"_qs)) == "ok");
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"previous"_qs);
        const int before = records(DictationStatus::typed).size();
        QVERIFY(startByHotkey());
        doubleTapAlt();
        QWidget window;
        window.setWindowTitle(u"Wendlow"_qs);
        window.resize(320, 120);
        auto *field = textField ? new QLineEdit(&window) : nullptr;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (field)
            field->setFocus();
        QVERIFY(DesktopTest::bringToFront(QCoreApplication::applicationPid()));
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::typed).size(), before + 1, longWait);
        const QString text = records(DictationStatus::typed).last()->text();
        const auto placed = [&] {
            const bool inTarget = m_target->get("line") == text;
            const bool inOwn = field && field->text() == text;
            const bool told = Notice::current() && Notice::current()->message().startsWith(DictationNotices::copiedNoTextFieldText())
                              && QGuiApplication::clipboard()->text() == text;
            return inTarget || inOwn || told;
        };
        QVERIFY2(QTest::qWaitFor(placed, longWait),
                 qPrintable(u"target \"%1\", own \"%2\", notice \"%3\", clipboard \"%4\""_qs.arg(
                     m_target->get("line"), field ? field->text() : QString(),
                     Notice::current() ? Notice::current()->message() : QString(), QGuiApplication::clipboard()->text())));
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
    }

    // A locker holds the keyboard, as X11 screen lockers do: the hotkey starts nothing, and a
    // dictation stopped at the lock screen keeps its text in History, sends no key to the
    // locker, and is told once the screen is unlocked.
    void aLockedScreenGetsNothing_data()
    {
        QTest::addColumn<bool>("listening"); // the lock comes while listening, else while idle
        QTest::newRow("locked while idle") << false;
        QTest::newRow("locked while listening") << true;
    }

    void aLockedScreenGetsNothing()
    {
        QFETCH(bool, listening);
        const qsizetype before = records(DictationStatus::typed).size();
        KeyboardLocker locker(qgetenv("DISPLAY"));
        if (listening)
            QVERIFY(startByHotkey());
        QVERIFY(locker.lock());
        HotkeyLog log;
        doubleTapAlt();
        if (!listening) {
            QTRY_VERIFY_WITH_TIMEOUT(log.lines().contains(u"Not starting: the screen is locked"_qs), longWait);
            QCOMPARE(m_session->phase(), DictationSession::Phase::idle);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
        const auto typed = records(DictationStatus::typed);
        QCOMPARE(typed.size(), before + 1);
        QCOMPARE(typed.last()->text().toLower(), u"hello"_qs);
        QVERIFY2(!locker.keysReceived().contains(u"v"_qs), qPrintable(locker.keysReceived().join(u' ')));
        QVERIFY(!Notice::current() || Notice::current()->message() != DictationNotices::keptWhileLockedText(true));
        locker.unlock();
        QTRY_VERIFY_WITH_TIMEOUT(Notice::current()
                                     && Notice::current()->message() == DictationNotices::keptWhileLockedText(true),
                                 longWait);
        QCOMPARE(m_target->get("line"), QString());
    }

    void failureThenTypeIt()
    {
        SpeechModel::setChosen(SpeechModel::parakeetV2); // its recognition fails
        QVERIFY(startByHotkey());
        doubleTapAlt();
        QTRY_COMPARE_WITH_TIMEOUT(m_session->phase(), DictationSession::Phase::idle, longWait);
        QTRY_COMPARE_WITH_TIMEOUT(records(DictationStatus::failed).size(), 1, longWait);
        QVERIFY(Notice::current() && Notice::current()->actionButton());
        QCOMPARE(Notice::current()->message(), DictationNotices::transcriptionFailedText());
        QCOMPARE(m_target->get("line"), QString());

        SpeechModel::setChosen(SpeechModel::parakeetV3);
        Notice::current()->actionButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(records(DictationStatus::failed).isEmpty(), longWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_target->get("line").toLower(), u"hello"_qs, longWait);
    }
};

WENDLOW_TEST_MAIN_WITH(TestDictationRoad, QApplication)
#include "tst_DictationRoad.moc"
