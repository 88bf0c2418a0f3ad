/*
 * Checks a running EventTap end to end: the test device injects input into a private X server, the
 * tap's handler appends what it hears to m_events, and a test compares that list with the events
 * it expects. The server and device last for the whole run, while init() gives each test an empty
 * list and a freshly started tap. Tests on the shared server send their input first and then call
 * waitForSentinel(), which waits for it to arrive. They must release every key they press, because
 * the server would carry a held key into the next test.
 */
#include "HotkeyKit/EventTap.h"
#include "PrivateXServer.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "TestTypes.h"

#include <QTest>

#include <memory>

// The real listener on a private X server, fed through XTEST by a device of the test's own.
class TestEventTap : public QObject
{
    Q_OBJECT

    PrivateXServer m_server;
    // Members are destroyed from the last to the first: the tap goes before the list its handler
    // writes to, and both the tap and the device go before the server they are connected to.
    std::unique_ptr<TestInputDevice> m_device;
    QList<InputEvent> m_events;
    std::unique_ptr<EventTap> m_tap;

    // F5 typed last marks the end of what was injected before it.
    bool waitForSentinel()
    {
        // F5 is X key code 71 and arrives as code 96. Its press and release are both taken off
        // again, so m_events is left with the test's own input. The result is false on a timeout
        // or when the F5 press is not directly before its release.
        m_device->tap(TestInputDevice::f5);
        if (!QTest::qWaitFor([&] { return !m_events.isEmpty() && m_events.last() == InputEvent::keyUp(96); }, 20000))
            return false;
        m_events.removeLast();
        if (m_events.isEmpty() || !(m_events.last() == InputEvent::keyDown(96)))
            return false;
        m_events.removeLast();
        return true;
    }

    // A listener on the private server that collects what it delivers; not yet started.
    void makeTap()
    {
        // The display name is read here, so the server must have been started before.
        m_tap = std::make_unique<EventTap>([this](const InputEvent &event, double) { m_events.append(event); },
                                           m_server.displayName());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_device = std::make_unique<TestInputDevice>(m_server.displayName());
        QVERIFY(m_device->isReady());
    }

    void init()
    {
        m_events.clear();
        makeTap();
        QVERIFY(m_tap->start());
    }

    void cleanup() { m_tap.reset(); }

    void keysAndButtonsArrive()
    {
        m_device->press(TestInputDevice::leftAlt);
        m_device->press(TestInputDevice::letterK);
        m_device->release(TestInputDevice::letterK);
        m_device->release(TestInputDevice::leftAlt);
        m_device->press(TestInputDevice::leftSuper);
        m_device->tap(TestInputDevice::space);
        m_device->release(TestInputDevice::leftSuper);
        m_device->tap(TestInputDevice::capsLock);
        m_device->pressButton(2);
        m_device->releaseButton(2);
        m_device->pressButton(3);
        m_device->releaseButton(3);
        m_device->pressButton(4);
        m_device->releaseButton(4);
        m_device->pressButton(8);
        m_device->releaseButton(8);
        QVERIFY(waitForSentinel());

        // Caps Lock, wheel button 4 and the release of the right button (X button 3) have no entry
        // because they deliver nothing. X buttons 2, 3 and 8 arrive as 2, 1 and 3, and X keys 45
        // and 65 as codes 40 and 49.
        const QList<InputEvent> expected = {
            InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftOption})),
            InputEvent::keyDown(40, ModifierSet::option),
            InputEvent::keyUp(40),
            InputEvent::modifierUp(ModifierKey::leftOption),
            InputEvent::modifierDown(ModifierKey::leftCommand, held({ModifierKey::leftCommand})),
            InputEvent::keyDown(49, ModifierSet::command),
            InputEvent::keyUp(49),
            InputEvent::modifierUp(ModifierKey::leftCommand),
            InputEvent::mouseDown(2),
            InputEvent::mouseUp(2),
            InputEvent::mouseDown(1),
            InputEvent::mouseDown(3),
            InputEvent::mouseUp(3),
        };
        QCOMPARE(m_events, expected);
    }

    void leftAndRightAltStayApart()
    {
        // The two presses overlap, so the second reports both keys held, and the left key's
        // release must be told from the right one's while the right is still down.
        m_device->press(TestInputDevice::leftAlt);
        m_device->press(TestInputDevice::rightAlt);
        m_device->release(TestInputDevice::leftAlt);
        m_device->release(TestInputDevice::rightAlt);
        QVERIFY(waitForSentinel());
        const QList<InputEvent> expected = {
            InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftOption})),
            InputEvent::modifierDown(ModifierKey::rightOption, held({ModifierKey::leftOption, ModifierKey::rightOption})),
            InputEvent::modifierUp(ModifierKey::leftOption),
            InputEvent::modifierUp(ModifierKey::rightOption),
        };
        QCOMPARE(m_events, expected);
    }

    void ourOwnPasteIsIgnored()
    {
        // The sentinel still has to come through from the test's own device, so an empty list
        // means that the paste was ignored and not that the tap was deaf.
        m_device->corePaste();
        QVERIFY(waitForSentinel());
        QCOMPARE(m_events, QList<InputEvent>());
    }

    void keysArriveWhileAnotherClientGrabs()
    {
        // The grab belongs to the device's connection, which is a different client from the tap.
        // It is given up before the sentinel, so only the Alt tap is sent under it.
        QVERIFY(m_device->grabKeyboard());
        m_device->tap(TestInputDevice::leftAlt);
        m_device->ungrabKeyboard();
        QVERIFY(waitForSentinel());
        const QList<InputEvent> expected = {
            InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftOption})),
            InputEvent::modifierUp(ModifierKey::leftOption),
        };
        QCOMPARE(m_events, expected);
    }

    void heldKeysAreSeededAtStart()
    {
        // The tap from init() is dropped first, so Shift goes down with nobody listening. The new
        // tap must learn of it at start: no Shift press is delivered, yet Shift is in the held set
        // of the Alt press and its release is reported.
        m_tap.reset();
        m_device->press(TestInputDevice::leftShift);
        makeTap();
        QVERIFY(m_tap->start());
        m_device->press(TestInputDevice::leftAlt);
        m_device->release(TestInputDevice::leftAlt);
        m_device->release(TestInputDevice::leftShift);
        QVERIFY(waitForSentinel());
        const QList<InputEvent> expected = {
            InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftShift, ModifierKey::leftOption})),
            InputEvent::modifierUp(ModifierKey::leftOption),
            InputEvent::modifierUp(ModifierKey::leftShift),
        };
        QCOMPARE(m_events, expected);
    }

    void startAndStopAreIdempotent()
    {
        QVERIFY(m_tap->isRunning());
        // Starting a running tap succeeds and changes nothing. A second listener would deliver the
        // Alt press and release twice, giving 4 events and not 2.
        QVERIFY(m_tap->start());
        m_device->press(TestInputDevice::leftAlt);
        m_device->release(TestInputDevice::leftAlt);
        QVERIFY(waitForSentinel());
        QCOMPARE(m_events.size(), 2); // one listener, not two
        m_tap->stop();
        QVERIFY(!m_tap->isRunning());
        m_tap->stop();
        QVERIFY(!m_tap->isRunning());
        QVERIFY(m_tap->start());
        QVERIFY(m_tap->isRunning());
    }

    void aLostServerStopsTheListener()
    {
        // Uses a server of its own, since killing the shared one would take the device and the
        // remaining tests with it.
        PrivateXServer other;
        QVERIFY(other.start());
        int delivered = 0;
        EventTap tap([&](const InputEvent &, double) { ++delivered; }, other.displayName());
        QVERIFY(tap.start());
        other.kill();
        // The loss is noticed some time after the kill, so the check is repeated with the event
        // loop running, for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!tap.isRunning(), 20000);
        QCOMPARE(delivered, 0);
        // Only while the killed server's display is held can no other server answer on it.
        if (!other.holdsDisplay())
            QSKIP("this system does not let the test hold the killed server's display");
        // The name still points at the dead server's display, whose held socket refuses
        // connections, so a new start has to fail.
        QVERIFY(!tap.start());
    }
};

WENDLOW_TEST_MAIN(TestEventTap)
#include "tst_EventTap.moc"
