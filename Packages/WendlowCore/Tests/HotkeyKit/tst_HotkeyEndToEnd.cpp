/*
 * Drives a hotkey controller with real X input on a private display and compares the calls that
 * reach a fake session with an expected list. A test device injects a key or button, the tap built
 * by the factory hands the event to a counting wrapper, and the wrapper passes it on to the
 * controller's handler. That count lets a script wait for one event before it sends the next. The
 * server is shared by all the tests, while each test makes its own session, controller and device.
 */
#include "FakeSession.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/InputAccess.h"
#include "HotkeyLog.h"
#include "ManualClock.h"
#include "PrivateXServer.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "TestTypes.h"

#include <QTest>

#include <memory>

// Keys and buttons typed through XTEST on a private X server reach the real listener, engine and
// controller, which start, stop and cancel a fake dictation session. Time moves only by hand.
class TestHotkeyEndToEnd : public QObject
{
    Q_OBJECT

    PrivateXServer m_server;
    // Only "hold" in play() moves it, and nothing sets it back between rows, so a script can rely
    // on time differences but not on a starting time.
    ManualClock m_clock;
    // Events the tap has handed over, whether or not they led to a session call. play() waits for
    // it to grow.
    int m_delivered = 0;

    HotkeyController::TapFactory tapFactory()
    {
        // The display name is read when a tap is asked for, not when the factory is made, so a tap
        // started after a server restart goes to the display of that moment. The closure keeps a
        // pointer to this object, which must outlive the controller.
        return [this](EventTap::Handler handler) {
            return std::make_unique<EventTap>(
                [this, handler](const InputEvent &event, double time) {
                    ++m_delivered;
                    handler(event, time);
                },
                m_server.displayName());
        };
    }

    // Words: +alt -alt +ctrl -ctrl +esc -esc +f5 -f5 +b2 -b2 (X button 2, the middle one), and
    // "hold" (the clock moves one second). Each injected event is delivered before the next.
    bool play(TestInputDevice &device, const QString &script)
    {
        for (const QString &word : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (word == QLatin1String("hold")) {
                // One second puts the release past the half second that still counts as a tap, so
                // "+alt hold -alt" in tap-or-hold mode ends in "stop" and not in "now toggle". No
                // X event is sent, so there is nothing to wait for.
                m_clock.advance(1000);
                continue;
            }
            const bool down = word.startsWith(QLatin1Char('+'));
            const QString name = word.mid(1);
            // Read before the injection, so that an event delivered at once is still seen as new.
            const int before = m_delivered;
            // The digits after "b" are the X button number, so "b8" gives 8. A key word must
            // therefore not begin with "b".
            if (name.startsWith(QLatin1Char('b'))) {
                const unsigned button = name.mid(1).toUInt();
                down ? device.pressButton(button) : device.releaseButton(button);
            } else {
                // F5 is the fallback for every other name, so a new key word needs its own branch
                // here.
                const unsigned key = name == QLatin1String("alt") ? TestInputDevice::leftAlt
                    : name == QLatin1String("ctrl")               ? TestInputDevice::leftCtrl
                    : name == QLatin1String("esc")                ? TestInputDevice::escape
                                                                  : TestInputDevice::f5;
                down ? device.press(key) : device.release(key);
            }
            // Waiting runs the event loop, which gives the tap its chance to deliver. After 20
            // seconds without a new event play() returns false and the caller's QVERIFY ends the
            // test.
            if (!QTest::qWaitFor([&] { return m_delivered > before; }, 20000))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }

    // Runs before each data row. Without the removal a hotkey or mode stored earlier could become
    // the starting setting of a new controller.
    void init()
    {
        Defaults::shared().remove(HotkeyController::hotkeyKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
        m_delivered = 0;
    }

    void eachMode_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<HotkeyMode>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("calls");
        const Hotkey alt = Hotkey::standard();
        // The double space cuts this script into two halves. eachMode() sets the phase to
        // listening between them, so the first double tap starts and the second one stops.
        QTest::addRow("double tap") << alt << HotkeyMode(HotkeyMode::doubleTap)
                                    << "+alt -alt +alt -alt  +alt -alt +alt -alt"
                                    << QStringList{"start toggle", "stop"};
        QTest::addRow("tap") << alt << HotkeyMode(HotkeyMode::tap) << "+alt -alt +alt -alt"
                             << QStringList{"start toggle", "stop"};
        QTest::addRow("hold") << alt << HotkeyMode(HotkeyMode::hold) << "+alt hold -alt"
                              << QStringList{"start holdToTalk", "stop"};
        // The press starts a hold-to-talk session at once. Its release comes with no "hold" before
        // it, so the press was a tap and the session turns into a toggle one, which the second tap
        // stops.
        QTest::addRow("tap or hold, short then tap") << alt << HotkeyMode(HotkeyMode::tapOrHold)
                                                     << "+alt -alt +alt -alt"
                                                     << QStringList{"start holdToTalk", "now toggle", "stop"};
        QTest::addRow("tap or hold, held") << alt << HotkeyMode(HotkeyMode::tapOrHold) << "+alt hold -alt"
                                           << QStringList{"start holdToTalk", "stop"};
        QTest::addRow("escape cancels") << alt << HotkeyMode(HotkeyMode::tap) << "+alt -alt +esc -esc"
                                        << QStringList{"start toggle", "cancel"};
        QTest::addRow("alt used in a shortcut cancels") << alt << HotkeyMode(HotkeyMode::hold)
                                                        << "+alt +f5 -f5 -alt"
                                                        << QStringList{"start holdToTalk", "cancel"};
        // F5 alone must do nothing. Only the second F5, pressed with Ctrl down, gives the single
        // start.
        QTest::addRow("ctrl F5 hotkey") << Hotkey::key(96, ModifierSet::control) << HotkeyMode(HotkeyMode::tap)
                                        << "+f5 -f5 +ctrl +f5 -f5 -ctrl" << QStringList{"start toggle"};
        QTest::addRow("middle button") << Hotkey::mouseButton(2) << HotkeyMode(HotkeyMode::tap) << "+b2 -b2 +b2 -b2"
                                       << QStringList{"start toggle", "stop"};
        // X button 8 is button 3 in a Hotkey, so the number in the script and the number in the
        // hotkey differ here.
        QTest::addRow("extra button held") << Hotkey::mouseButton(3) << HotkeyMode(HotkeyMode::hold)
                                           << "+b8 hold -b8" << QStringList{"start holdToTalk", "stop"};
    }

    void eachMode()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(HotkeyMode, mode);
        QFETCH(QString, script);
        QFETCH(QStringList, calls);
        TestInputDevice device(m_server.displayName());
        QVERIFY(device.isReady());
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        // Mode and hotkey are set before the tap starts, so the first injected event already meets
        // the row's settings.
        controller.setMode(mode);
        controller.setHotkey(hotkey);
        controller.syncTap(InputAccess::isGranted(m_server.displayName()));
        QVERIFY(controller.tapIsRunning());

        // A stop leaves the session transcribing; it finishes before the next dictation.
        const QStringList halves = script.split(QStringLiteral("  "));
        QVERIFY(play(device, halves.first()));
        if (halves.size() > 1) {
            session.setPhase(DictationSessionControl::Phase::listening);
            QVERIFY(play(device, halves.last()));
        }
        QCOMPARE(session.calls, calls);
    }

    // Sets neither hotkey nor mode, so it runs on the defaults that init() leaves: double tap on
    // left Alt. Another key between the taps would forget the first one. The paste must not, so
    // the second tap completes the pair.
    void ourPasteDoesNotForgetAFirstTap()
    {
        TestInputDevice device(m_server.displayName());
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.syncTap(true);
        QVERIFY(controller.tapIsRunning());
        QVERIFY(play(device, QStringLiteral("+alt -alt")));
        device.corePaste();
        QVERIFY(play(device, QStringLiteral("+alt -alt")));
        QCOMPARE(session.calls, QStringList{"start toggle"});
    }

    void survivesAnXServerRestart()
    {
        HotkeyLog log;
        FakeSession session;
        HotkeyController controller(session, tapFactory());
        controller.setMode(HotkeyMode::tap);
        const auto sync = [&] { controller.syncTap(InputAccess::isGranted(m_server.displayName())); };
        sync();
        QVERIFY(controller.tapIsRunning());
        {
            // The inner scope destroys the device before the server it is connected to is killed.
            TestInputDevice device(m_server.displayName());
            QVERIFY(play(device, QStringLiteral("+alt -alt")));
        }
        QCOMPARE(session.calls, QStringList{"start toggle"});

        // The server goes away: the listener stops itself, the next sync finds no access.
        m_server.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!controller.tapIsRunning(), 20000);
        // The killed server's display is held, so no other server can answer the sync on it.
        QVERIFY(m_server.holdsDisplay());
        sync();
        QVERIFY(log.lines().contains(QStringLiteral("Event tap stopped: Accessibility is off")));

        // A server again: the next sync starts a new listener, and the hotkey works.
        QVERIFY(m_server.start());
        sync();
        QVERIFY(controller.tapIsRunning());
        // A tap starts only from idle. If the session still counted as listening, the same tap
        // would stop it.
        session.setPhase(DictationSessionControl::Phase::idle);
        {
            TestInputDevice device(m_server.displayName());
            QVERIFY(play(device, QStringLiteral("+alt -alt")));
        }
        QCOMPARE(session.calls, (QStringList{"start toggle", "start toggle"}));

        // Lost and back before the sync looks: granted all along, the stopped listener is replaced.
        QVERIFY(m_server.start());
        // Calling start() again replaces the running server, so the old listener loses its
        // connection and has to be seen stopping before the sync.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.tapIsRunning(), 20000);
        sync();
        QVERIFY(controller.tapIsRunning());
        session.setPhase(DictationSessionControl::Phase::idle);
        TestInputDevice device(m_server.displayName());
        QVERIFY(play(device, QStringLiteral("+alt -alt")));
        QCOMPARE(session.calls.size(), 3);
    }
};

WENDLOW_TEST_MAIN(TestHotkeyEndToEnd)
#include "tst_HotkeyEndToEnd.moc"
