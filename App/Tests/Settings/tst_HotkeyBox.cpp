// The hotkey box over the real listener of the test desktop: keys typed through XTest are
// recorded, the box shows the controller's state, and a screen reader reads it over AT-SPI.
#include "AccessibleTree.h"
#include "DesktopTest.h"
#include "FakeSession.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/InputEvent.h"
#include "Settings/HotkeyBox.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Drives a hotkey recording box from click to store: a click puts the controller into recording, a
// key sent by the input device ends it, and the box's text, accessible name, warning and notice
// are compared with the controller and the saved value. Most checks hang on startRecording(),
// which leaves box and controller recording. Before every test the stored hotkey is removed and a
// new listener, controller and box are built, so a test starts at Left Alt with nothing saved.
// Typed keys come back through the display, so their effect is polled for, while clicks and direct
// calls are checked at once.
const bool exposed = AccessibleTree::exposeThisProcess();
constexpr int longWait = 20000;

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each
// data row, so the three rows of recordsTypedKeys() do not see each other's hotkey.
class TestHotkeyBox : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInputDevice> m_keys;
    FakeSession m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    // Built on a reference to *m_hotkeys, so it has to be destroyed before the controller.
    std::unique_ptr<HotkeyBox> m_box;
    // When set, the listener cannot start: it is pointed at a display that does not exist.
    bool m_noDisplay = false;

    // Gives nullopt when no hotkey was ever saved, which secondClickCancels() relies on to tell
    // "nothing written" from "the standard hotkey written".
    std::optional<QByteArray> stored() const { return Defaults::shared().data(HotkeyController::hotkeyKey); }

    void startRecording()
    {
        // Checked before the click because a click on a box that is already recording cancels
        // instead of starting.
        QVERIFY(!m_hotkeys->isRecording());
        QTest::mouseClick(m_box->box(), Qt::LeftButton);
        QVERIFY(m_hotkeys->isRecording());
        QCOMPARE(m_box->box()->text(), HotkeyBox::recordingText());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here, in initTestCase(), skips all the tests of the class.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(exposed);
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
    }

    void init()
    {
        // Both keys go before the controller is built, since the tests expect it to come up with
        // Left Alt.
        Defaults::shared().remove(HotkeyController::hotkeyKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
        m_noDisplay = false;
        // The lambda reads m_noDisplay each time it makes a listener, not when the controller is
        // built. A test can therefore flip the flag and get a different listener at the next start
        // from the same controller.
        m_hotkeys = std::make_unique<HotkeyController>(m_session, [this](EventTap::Handler handler) {
            return std::make_unique<EventTap>(std::move(handler),
                                              m_noDisplay ? QByteArray(":4711") : QByteArray());
        });
        m_hotkeys->syncTap(true);
        // The keys of a test would be lost if they were typed before the listener runs, so nothing
        // goes on until it does.
        QTRY_VERIFY_WITH_TIMEOUT(m_hotkeys->tapIsRunning(), longWait);
        m_box = std::make_unique<HotkeyBox>(*m_hotkeys);
        m_box->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_box.get()));
    }

    void cleanup()
    {
        // The box goes first, as it refers to the controller.
        m_box.reset();
        m_hotkeys.reset();
    }

    void idleShowsTheHotkey()
    {
        QCOMPARE(m_box->box()->text(), u"Left Alt"_qs);
        QCOMPARE(m_box->box()->accessibleName(), u"Hotkey, Left Alt"_qs);
        QCOMPARE(m_box->box()->accessibleDescription(), u"Press to record a new hotkey"_qs);
        // isHidden() asks for the label's own state, so it does not pass merely because a parent
        // is not shown.
        QVERIFY(m_box->warningLabel()->isHidden());
        QVERIFY(m_box->noticeLabel()->isHidden());
        QVERIFY(m_box->box()->width() >= 150);
        QVERIFY(m_box->box()->height() >= 28);
    }

    void recordsTypedKeys_data()
    {
        QTest::addColumn<QList<unsigned>>("held");
        QTest::addColumn<unsigned>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("warns");
        // "held" keys are pressed before "key" and released after it. "warns" is true just for K,
        // a key used for typing; F5 with two modifiers and a lone Right Alt give no warning.
        QTest::newRow("a typing key warns") << QList<unsigned>{} << TestInputDevice::letterK << u"K"_qs << true;
        QTest::newRow("Ctrl+Alt+F5 is harmless")
            << QList<unsigned>{TestInputDevice::leftCtrl, TestInputDevice::leftAlt} << TestInputDevice::f5
            << u"Ctrl+Alt+F5"_qs << false;
        QTest::newRow("a lone modifier") << QList<unsigned>{} << TestInputDevice::rightAlt << u"Right Alt"_qs
                                         << false;
    }

    void recordsTypedKeys()
    {
        QFETCH(QList<unsigned>, held);
        QFETCH(unsigned, key);
        QFETCH(QString, name);
        QFETCH(bool, warns);
        startRecording();
        QCOMPARE(m_box->box()->accessibleName(), u"Press the new hotkey, or Esc to keep Left Alt"_qs);
        QCOMPARE(m_box->box()->accessibleDescription(), u"Press again to keep your hotkey"_qs);
        // For Ctrl+Alt+F5 this sends Ctrl down, Alt down, F5 down and up, Alt up, Ctrl up. The
        // press of a held modifier must not end the recording, or the name would be that of Ctrl
        // alone.
        for (unsigned modifier : held)
            m_keys->press(modifier);
        m_keys->tap(key);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            m_keys->release(*it);
        QTRY_VERIFY_WITH_TIMEOUT(!m_hotkeys->isRecording(), longWait);
        QCOMPARE(m_box->box()->text(), name);
        QCOMPARE(m_box->box()->accessibleName(), u"Hotkey, "_qs + name);
        // Compares the saved bytes with the controller's own JSON, so the store and the running
        // hotkey cannot differ after a recording.
        QCOMPARE(stored(), std::optional(m_hotkeys->hotkey().toJson()));
        QCOMPARE(m_box->warningLabel()->isVisible(), warns);
        if (warns)
            QCOMPARE(m_box->warningLabel()->text(),
                     name + u" is a key you type with, so every press would also start dictation. "
                            u"Choose a key you don’t use for anything else."_qs);
    }

    void warningHidesWhileRecordingAndEscapeKeepsTheHotkey()
    {
        startRecording();
        m_keys->tap(TestInputDevice::letterK);
        QTRY_VERIFY_WITH_TIMEOUT(!m_hotkeys->isRecording(), longWait);
        QVERIFY(m_box->warningLabel()->isVisible());
        // This is K, saved by the first recording, and not Left Alt: Escape has to keep the latest
        // hotkey, not the standard one.
        const auto before = stored();

        startRecording();
        QVERIFY(m_box->warningLabel()->isHidden());
        m_keys->tap(TestInputDevice::escape);
        QTRY_VERIFY_WITH_TIMEOUT(!m_hotkeys->isRecording(), longWait);
        QCOMPARE(m_box->box()->text(), u"K"_qs);
        QCOMPARE(stored(), before);
        // Escape leaves the warning as it was.
        QVERIFY(m_box->warningLabel()->isVisible());
    }

    void secondClickCancels()
    {
        startRecording();
        QTest::mouseClick(m_box->box(), Qt::LeftButton);
        // No key travels through the display here, so the result is checked without polling.
        QVERIFY(!m_hotkeys->isRecording());
        QCOMPARE(m_box->box()->text(), u"Left Alt"_qs);
        QCOMPARE(stored(), std::nullopt);
    }

    void clickWithoutListenerExplainsUntilItRuns()
    {
        // Set before the listener is stopped, so that the next start is the one that gets the
        // display that does not exist.
        m_noDisplay = true;
        m_hotkeys->syncTap(false);
        QVERIFY(!m_hotkeys->tapIsRunning());
        QTest::mouseClick(m_box->box(), Qt::LeftButton);
        QVERIFY(!m_hotkeys->isRecording());
        QCOMPARE(m_box->box()->text(), u"Left Alt"_qs);
        QVERIFY(m_box->noticeLabel()->isVisible());
        QCOMPARE(m_box->noticeLabel()->text(), HotkeyBox::needsX11Text());
        // A listener that cannot start leaves the notice; one that starts takes it away.
        m_hotkeys->syncTap(true);
        QVERIFY(m_box->noticeLabel()->isHidden());
        m_hotkeys->syncTap(false);
        QTest::mouseClick(m_box->box(), Qt::LeftButton);
        QVERIFY(m_box->noticeLabel()->isVisible());
        // Cleared before syncTap(true), because the flag is read while the listener is made.
        m_noDisplay = false;
        m_hotkeys->syncTap(true);
        QVERIFY(m_hotkeys->tapIsRunning());
        QVERIFY(m_box->noticeLabel()->isHidden());
    }

    // The space bar recorded as the hotkey reaches the focused box after the listener ended
    // the recording: it must not start another one.
    void recordedSpaceBarDoesNotRestartRecording()
    {
        m_box->box()->setFocus(Qt::TabFocusReason);
        startRecording();
        // Handed straight to the controller instead of typed, so the recording has surely ended
        // before the Qt key events below are sent. Code 49 is the one the box then shows as
        // "Space".
        m_hotkeys->receive(InputEvent::keyDown(49), 0);
        QVERIFY(!m_hotkeys->isRecording());
        // A Qt button clicks on the release of Space, so both halves are sent: the press alone
        // would prove nothing.
        QTest::keyPress(m_box->box(), Qt::Key_Space);
        QTest::keyRelease(m_box->box(), Qt::Key_Space);
        QVERIFY(!m_hotkeys->isRecording());
        QCOMPARE(m_box->box()->text(), u"Space"_qs);
        // The next press is the user's own.
        QTest::keyClick(m_box->box(), Qt::Key_Space);
        QVERIFY(m_hotkeys->isRecording());
    }

    // The box shows a long name whole, and keeps its width when it starts recording: it is
    // already wide enough for the prompt.
    void longNamesShowWholeAndRecordingKeepsTheWidth()
    {
        m_hotkeys->setHotkey(Hotkey::key(121, ModifierSet::control | ModifierSet::option | ModifierSet::shift | ModifierSet::command));
        const QFontMetrics metrics = m_box->box()->fontMetrics();
        // The text needs 24 pixels beside it: a name 200 pixels wide asks for a box of at least
        // 224. Polled, since the new width may only come with a later layout pass.
        QTRY_VERIFY(m_box->box()->width() >= metrics.horizontalAdvance(m_box->box()->text()) + 24);
        const int idle = m_box->box()->width();
        QVERIFY(idle >= metrics.horizontalAdvance(HotkeyBox::recordingText()) + 24);
        startRecording();
        // Lets a pending layout run first; without it a box that grows on recording could still
        // report the old width.
        QApplication::processEvents();
        QCOMPARE(m_box->box()->width(), idle);
    }

    // A box given a width keeps it, idle and recording.
    void givenWidthHolds()
    {
        m_box->setFieldWidth(300);
        QTRY_COMPARE(m_box->box()->width(), 300);
        startRecording();
        QApplication::processEvents();
        QCOMPARE(m_box->box()->width(), 300);
    }

    void screenReaderReadsTheBox()
    {
        // Looks the box up by its accessible name, as a screen reader would, which needs the
        // process exposed at startup.
        const auto element = AccessibleTree::find(u"Hotkey, Left Alt"_qs);
        QVERIFY(element);
        QCOMPARE(element->role, u"push button"_qs);
        QCOMPARE(element->description, u"Press to record a new hotkey"_qs);
    }
};

// Widgets need a QApplication. The moc file is included after it because a Q_OBJECT class defined
// in a source file needs its generated code in the same unit.
WENDLOW_TEST_MAIN_WITH(TestHotkeyBox, QApplication)
#include "tst_HotkeyBox.moc"
