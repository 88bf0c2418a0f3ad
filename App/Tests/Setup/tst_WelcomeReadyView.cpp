// The ready window: its wording for each mode, the status line and the blink, and a first
// dictation on the test desktop that a double tap of left Alt types into the practice box.
#include "SessionFixture.h"

#include "AccessibleTree.h"
#include "CaptureKit/Microphones.h"
#include "DesktopTest.h"
#include "FakeSession.h"
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/InputAccess.h"
#include "InsertKit/FocusReturn.h"
#include "NoiseSource.h"
#include "Services/AppTheme.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Settings/HotkeyBox.h"
#include "Setup/ReadyStep.h"
#include "Setup/SetupWindow.h"
#include "Setup/WelcomeReadyView.h"
#include "Store/Defaults.h"
#include "Surfaces/ReduceMotion.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Status = WelcomeReadyView::Status;
// Lets wording_data() carry the mode as a typed test column.
Q_DECLARE_METATYPE(HotkeyMode)

namespace {

// Initialised before main() runs, and so before the QApplication exists. The result can't be
// checked at this point, so initTestCase() does it.
const bool exposed = AccessibleTree::exposeThisProcess();
// Upper bound in milliseconds for the steps of the real dictation, such as starting the listener,
// recording and transcribing. The polling ends as soon as a step is done.
constexpr int longWait = 20000;

} // namespace

// Most tests drive a view through a HotkeyController over the shared fake session. Each makes its
// own controller, because that is where a used hotkey is remembered. Only
// firstDictationFillsThePracticeBox() uses a real session, with real key events and sound.
class TestWelcomeReadyView : public QObject
{
    Q_OBJECT

    FakeSession m_fake;

private Q_SLOTS:
    // A skip or failure here keeps QTest from running the other tests of the class.
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(exposed);
    }

    // Runs before every data row. Without saved values a new controller starts from the default
    // hotkey, which the expected texts name as Left Alt. The welcome mark is cleared so that
    // startRecordsTheWelcomeThenFinishes() can see it being written.
    void init()
    {
        Defaults::shared().remove(HotkeyController::hotkeyKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
        Defaults::shared().remove(SharedSettings::welcomeShownKey);
        ReduceMotion::setForTesting(false);
    }

    void wording_data()
    {
        // The start and stop columns hold fragments that the test builds into several sentences,
        // so the steps, the practice box and the status line must all agree on the wording. An
        // empty tip means the tip label is hidden.
        QTest::addColumn<HotkeyMode>("mode");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("tip");
        // The explicit HotkeyMode gives the cell the exact type of its column, which QTest checks
        // for each value.
        QTest::newRow("double-tap")
            << HotkeyMode(HotkeyMode::doubleTap)
            << "Your hotkey: Left Alt, set to Double-tap. Double-tap to start, double-tap again to stop."
            << "Double-tap Left Alt" << "double-tap it again"
            << "Hard to double-tap? Choose Tap: one press starts, one press stops.";
        QTest::newRow("tap") << HotkeyMode(HotkeyMode::tap)
                             << "Your hotkey: Left Alt, set to Tap. Tap to start, tap again to stop." << "Tap Left Alt"
                             << "tap it again" << "";
        QTest::newRow("hold") << HotkeyMode(HotkeyMode::hold)
                              << "Your hotkey: Left Alt, set to Hold. Hold it down while you talk, let go to finish."
                              << "Hold down Left Alt" << "let go" << "";
        QTest::newRow("tap or hold")
            << HotkeyMode(HotkeyMode::tapOrHold)
            << "Your hotkey: Left Alt, set to Tap or hold. Tap to start and tap to stop, or hold while you talk and "
               "let go."
            << "Tap or hold Left Alt" << "tap it again, or just let go if you were holding it" << "";
    }

    void wording()
    {
        QFETCH(HotkeyMode, mode);
        QFETCH(QString, summary);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, tip);
        HotkeyController hotkeys(m_fake);
        const int index = HotkeyMode::allCases().indexOf(mode);
        // Starts from a different mode, so that picking the wanted one is a real change. With four
        // modes, index 3 wraps round to 0.
        hotkeys.setMode(HotkeyMode::allCases().at((index + 1) % 4));
        WelcomeReadyView view(hotkeys, {});
        view.show();
        // The picker writes the mode through the controller, and every text follows at once.
        view.modePicker()->setCurrentIndex(index);
        // QComboBox emits activated for a choice by the user and not for setCurrentIndex(), so the
        // test sends the signal itself.
        Q_EMIT view.modePicker()->activated(index);
        QCOMPARE(hotkeys.mode(), mode);
        // The choice is already stored at this point, with no window closed or button pressed.
        QCOMPARE(Defaults::shared().string(HotkeyController::hotkeyModeKey), std::optional(mode.rawValue()));
        QCOMPARE(view.summaryLabel()->text(), summary);
        QCOMPARE(view.steps().at(0)->textLabel()->accessibleName(),
                 u"Click into any text box: an email, a message, a document."_qs);
        QCOMPARE(view.steps().at(1)->textLabel()->accessibleName(), start + u" and talk."_qs);
        // The visible text carries bold markup around the action, while the accessible name
        // checked above is the same sentence in plain words.
        QVERIFY(view.steps().at(1)->textLabel()->text().contains(u"<b>"_qs + start + u"</b>"_qs));
        QCOMPARE(view.steps().at(2)->textLabel()->accessibleName(),
                 u"Then "_qs + stop + u". Your words appear where you clicked."_qs);
        QCOMPARE(view.practiceBox()->accessibleName(),
                 u"Practice box. "_qs + start + u", say something, then "_qs + stop + u"."_qs);
        QCOMPARE(view.statusLabel()->text(),
                 u"The cursor is already in the box. "_qs + start + u" and say “Hello, this is my first dictation.”"_qs);
        QCOMPARE(view.tipLabel()->isVisible(), !tip.isEmpty());
        if (!tip.isEmpty())
            QCOMPARE(view.tipLabel()->text(), tip);
        // Asks the static function for the next status directly, so no dictation is needed to
        // check its wording in each mode.
        QCOMPARE(WelcomeReadyView::statusText(Status::hotkeyWorks, HotkeyWording(hotkeys.hotkey(), mode)),
                 u"Your hotkey works. Say a sentence, then "_qs + stop + u". Your words appear here."_qs);
    }

    void statusFollowsTheHotkeyAndTheBox_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("Reduce Motion") << true;
    }

    // Walks one view through its statuses: waiting, it works, hotkey works and it works again. The
    // status depends on two things, whether the hotkey has fired and whether the box holds text,
    // and each step changes one of them.
    void statusFollowsTheHotkeyAndTheBox()
    {
        QFETCH(bool, reduceMotion);
        ReduceMotion::setForTesting(reduceMotion);
        HotkeyController hotkeys(m_fake);
        WelcomeReadyView view(hotkeys, {});
        // Connected before the view is shown, so that a blink on showing would be counted too.
        QSignalSpy blinks(&view, &WelcomeReadyView::blinked);
        view.show();
        // Typed by hand before the hotkey was used: still waiting.
        view.practiceBox()->setPlainText(u" "_qs);
        QCOMPARE(view.status(), Status::waiting);
        // A start from the tray, the floating button or Home does not count.
        hotkeys.perform(HotkeyAction::start, u"menu"_qs);
        // The controller tells the sources apart by the text passed with the action: "menu" leaves
        // the hotkey unused and "hotkey" marks it as used.
        QVERIFY(!hotkeys.hasFired());
        QCOMPARE(view.status(), Status::waiting);
        // The hotkey asks for a dictation while the box holds text (a space counts).
        hotkeys.perform(HotkeyAction::start, u"hotkey"_qs);
        QVERIFY(hotkeys.hasFired());
        QCOMPARE(view.status(), Status::itWorks);
        QCOMPARE(view.statusLabel()->text(), u"It works. That’s all there is to it."_qs);
        // The box already held a space, so the status went from waiting straight to it works,
        // which is one blink.
        QCOMPARE(blinks.size(), reduceMotion ? 0 : 1);
        view.practiceBox()->clear();
        // Emptying the box takes the status back one step and not to waiting, because the hotkey
        // stays used.
        QCOMPARE(view.status(), Status::hotkeyWorks);
        view.practiceBox()->setPlainText(u"\n"_qs);
        QCOMPARE(view.status(), Status::itWorks);
        // A line break counts as text, so the status enters it works a second time and blinks
        // again. Going back to hotkey works in between added no blink.
        QCOMPARE(blinks.size(), reduceMotion ? 0 : 2);
        if (reduceMotion)
            QVERIFY(!view.isBlinking());

        // A later showing in the same run starts where the hotkey left it.
        WelcomeReadyView again(hotkeys, {});
        // The new view has an empty box of its own and learns from the shared controller that the
        // hotkey was used.
        QCOMPARE(again.status(), Status::hotkeyWorks);
    }

    // Text already in the practice box takes the new text tone when the appearance changes,
    // as the caret does.
    void practiceTextFollowsTheAppearance_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }

    void practiceTextFollowsTheAppearance()
    {
        QFETCH(bool, toDark);
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette before = qApp->palette();
        // The view is built under the opposite appearance, so its text starts out in the wrong
        // tone for the check below.
        qApp->setPalette(toDark ? AppTheme::lightPalette() : AppTheme::darkPalette());
        HotkeyController hotkeys(m_fake);
        WelcomeReadyView view(hotkeys, {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Sixteen wide letters give far more inked pixels than the caret alone.
        view.practiceBox()->setPlainText(u"MMMMMMMMMMMMMMMM"_qs);
        const QPalette after = toDark ? AppTheme::darkPalette() : AppTheme::lightPalette();
        qApp->setPalette(after);
        const QColor wanted = after.color(QPalette::Text);
        // Many pixels of the palette's text tone: the letters, not only the one-pixel caret.
        const auto inkNearWanted = [&view, wanted] {
            // Counts pixels whose grey value is less than 40 from the wanted tone. For a wanted
            // grey of 30, values from 0 to 69 count. At least 100 are required, while a caret one
            // pixel wide and 20 high would give about 20.
            const QImage picture = view.practiceBox()->viewport()->grab().toImage();
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    inked += std::abs(qGray(picture.pixel(x, y)) - qGray(wanted.rgb())) < 40 ? 1 : 0;
            }
            return inked >= 100;
        };
        // Polled because the repaint after a palette change may come later.
        QTRY_VERIFY_WITH_TIMEOUT(inkNearWanted(), 5000);
        qApp->setPalette(before);
    }

    void startRecordsTheWelcomeThenFinishes()
    {
        HotkeyController hotkeys(m_fake);
        int finished = 0;
        bool welcomeShownWhenFinished = false;
        WelcomeReadyView view(hotkeys, [&] {
            ++finished;
            // Reads the stored mark inside the callback, which shows that it was written before
            // the callback ran. A missing value counts as not shown.
            welcomeShownWhenFinished = Defaults::shared().boolValue(SharedSettings::welcomeShownKey).value_or(false);
        });
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCOMPARE(view.startButton()->text(), u"Start Using Wendlow"_qs);
        // Return in the practice box is a line break; elsewhere it presses Start.
        QTest::keyClick(view.practiceBox(), Qt::Key_Return);
        // The line break reached the box and the callback didn't run, so the box keeps Return for
        // itself.
        QCOMPARE(view.practiceBox()->toPlainText(), u"\n"_qs);
        QCOMPARE(finished, 0);
        // The mode picker has the key here, and the view still takes Return as a press of Start.
        QTest::keyClick(view.modePicker(), Qt::Key_Return);
        QCOMPARE(finished, 1);
        QVERIFY(welcomeShownWhenFinished);
    }

    void blinkRule_data()
    {
        QTest::addColumn<Status>("before");
        QTest::addColumn<Status>("after");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<bool>("blinks");
        // A blink marks the entry into it works, from either earlier status. Staying there or
        // leaving it gives none, and Reduce Motion turns it off.
        QTest::newRow("waiting to it works") << Status::waiting << Status::itWorks << false << true;
        QTest::newRow("hotkey works to it works") << Status::hotkeyWorks << Status::itWorks << false << true;
        QTest::newRow("it works stays") << Status::itWorks << Status::itWorks << false << false;
        QTest::newRow("back to hotkey works") << Status::itWorks << Status::hotkeyWorks << false << false;
        QTest::newRow("Reduce Motion") << Status::waiting << Status::itWorks << true << false;
    }

    void blinkRule()
    {
        QFETCH(Status, before);
        QFETCH(Status, after);
        QFETCH(bool, reduceMotion);
        QFETCH(bool, blinks);
        QCOMPARE(WelcomeReadyView::blinks(before, after, reduceMotion), blinks);
    }

    // The whole first dictation: the real listener hears a double tap of left Alt typed through
    // XTest, the real session records the noise source and the tiny model hears its word, and
    // the text is pasted into the practice box of the ready window, which keeps the focus.
    void firstDictationFillsThePracticeBox()
    {
        QVERIFY(DesktopTest::prepare());
        FocusReturn::shared().start();
        NoiseSource noise;
        QVERIFY(noise.start());
        // The session records from the chosen microphone, so the noise source must be running and
        // chosen before the session is made.
        Microphones::setChosen(noise.name());
        TestInputDevice keys(qgetenv("DISPLAY"));
        QVERIFY(keys.isReady());
        SessionFixture fixture;
        auto session = fixture.makeSession();
        HotkeyController hotkeys(*session);
        hotkeys.syncTap(InputAccess::isGranted());
        // Keys typed before the listener runs would go unheard, so the double tap has to wait for
        // this.
        QTRY_VERIFY_WITH_TIMEOUT(hotkeys.tapIsRunning(), longWait);
        Permissions permissions([] { return Permissions::Reading{Permissions::Microphone::granted, true, true}; });
        SetupWindow setup(permissions, hotkeys, session->downloads(), {});
        // Goes straight to the ready window without stepping through the setup pages.
        setup.finishSetup();
        QVERIFY(QTest::qWaitForWindowActive(setup.window()));
        auto *view = setup.window()->findChild<WelcomeReadyView *>();
        QVERIFY(view);
        // The text is pasted where the focus is, so the practice box must have it before the
        // dictation starts.
        QTRY_COMPARE(QApplication::focusWidget(), view->practiceBox());
        QSignalSpy blinks(view, &WelcomeReadyView::blinked);

        const auto doubleTap = [&] { keys.doubleTap(TestInputDevice::leftAlt); };
        doubleTap();
        QTRY_COMPARE_WITH_TIMEOUT(session->phase(), DictationSession::Phase::listening, longWait);
        // The listening phase can begin before the recorder has reported its start, so both are
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(session->recorder().lastStart().has_value(), longWait);
        // The hotkey has fired but the box is still empty, which is the status between waiting and
        // it works.
        QCOMPARE(view->status(), Status::hotkeyWorks);
        QTRY_VERIFY_WITH_TIMEOUT(session->recorder().recordedSeconds() >= 1.0, longWait); // a second of speech
        doubleTap();
        QTRY_COMPARE_WITH_TIMEOUT(session->phase(), DictationSession::Phase::idle, longWait);
        // Waited for separately, because the paste may land after the session is idle. Spaces at
        // the ends and capital letters don't matter.
        QTRY_COMPARE_WITH_TIMEOUT(view->practiceBox()->toPlainText().trimmed().toLower(), u"hello"_qs, longWait);
        QCOMPARE(view->status(), Status::itWorks);
        QCOMPARE(view->statusLabel()->text(), u"It works. That’s all there is to it."_qs);
        // The first double tap changed the status without a blink. The one blink comes from the
        // text arriving.
        QCOMPARE(blinks.size(), 1);
        // Waits until the recording is discarded, so that work doesn't run on while the session
        // and its fixture are destroyed.
        session->recorder().discard().waitForFinished();
    }
};

// The views are widgets and need a QApplication. The moc file below belongs to the Q_OBJECT class
// defined in this source file.
WENDLOW_TEST_MAIN_WITH(TestWelcomeReadyView, QApplication)
#include "tst_WelcomeReadyView.moc"
