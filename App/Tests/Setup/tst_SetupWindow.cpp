// The setup window on the test desktop with a stand-in for the permission readings: what the
// header and the buttons show in each situation, the Return key, finishing a first run and the
// ready window's close, and every step whole at every width.
#include "SessionFixture.h"

#include "CutText.h"
#include "DesktopTest.h"
#include "DesktopWindows.h"
#include "HotkeyKit/HotkeyController.h"
#include "Pactl.h"
#include "Services/OpenAtLogin.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Session/DictationSession.h"
#include "Setup/GrowingScrollArea.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/OnboardingBrandHeader.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupChoice.h"
#include "Setup/SetupView.h"
#include "Setup/SetupWindow.h"
#include "Setup/WelcomeReadyView.h"
#include "Store/Defaults.h"
#include "Surfaces/ElidedLabel.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <mutex>

using Reading = Permissions::Reading;
using Access = Permissions::Microphone;
// QTest stores table columns in QVariant, so addColumn<Reading> and QFETCH need this declaration.
// The macro specialises a Qt template and must stay at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Reading)

namespace {

// Milliseconds. The QTRY macros return as soon as their condition holds, so this bounds a failing
// wait and does not slow a passing one.
constexpr int longWait = 20000;

// The third field is fixed at true, so the tables vary only microphone and accessibility.
// reading(true, false) gives {granted, false, true}.
Reading reading(bool microphone, bool accessibility)
{
    return {microphone ? Access::granted : Access::denied, accessibility, true};
}

} // namespace

// QTest runs each private slot as a test, once per row of its _data slot, with init() and
// cleanup() around each run. The session, hotkeys and permissions live for the whole class, while
// the SetupWindow is rebuilt for each run; state left in the shared objects therefore reaches the
// next test.
class TestSetupWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<Permissions> m_permissions;
    // Built from the permissions, hotkeys and session above. Members are destroyed in reverse
    // order, so keep it declared after them: the window then goes first.
    std::unique_ptr<SetupWindow> m_setup;
    // Guards m_reading, which setReading() writes and the probe given to Permissions reads, so the
    // probe may be called from a thread other than the test's.
    std::mutex m_mutex;
    Reading m_reading;
    // Counts calls of the finish callback passed to SetupWindow; m_readyClosed does the same for
    // onReadyClosed. Both restart at 0 in init(), so tests can compare exact numbers.
    int m_finished = 0;
    int m_readyClosed = 0;

    // The probe's answer from now on, published before this returns.
    void setReading(const Reading &value)
    {
        {
            // The inner scope releases the lock before refresh(). The probe takes the same
            // non-recursive mutex, so holding it here would block the probe for as long as this
            // function waits.
            std::lock_guard lock(m_mutex);
            m_reading = value;
        }
        m_permissions->refresh();
        // hasReading() alone is not enough: it can already be true from an earlier reading.
        // Comparing both values makes the wait last until the new reading is the published one.
        QTRY_VERIFY_WITH_TIMEOUT(m_permissions->hasReading() && m_permissions->microphone() == value.microphone
                                     && m_permissions->accessibility() == value.accessibility,
                                 longWait);
    }

    // Looked up afresh on each call because show() can replace the window, which would leave a
    // stored pointer dangling. The result is null when there is no window or when the window holds
    // no SetupView.
    SetupView *view() const
    {
        return m_setup->window() ? m_setup->window()->findChild<SetupView *>() : nullptr;
    }
    // Dereferences view() unchecked, so call it only while the window holds the setup view.
    QPushButton *next() const { return view()->buttons()->nextButton(); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() makes QTest skip the whole class, so the tests need no desktop
        // check of their own.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_hotkeys = std::make_unique<HotkeyController>(*m_session);
        // Hands out a copy of the reading last stored by setReading(), made under the lock.
        // Changing m_reading has no effect on the window until a refresh asks the probe again.
        m_permissions = std::make_unique<Permissions>([this] {
            std::lock_guard lock(m_mutex);
            return m_reading;
        });
    }

    // Puts the stored state back to a first run before the window is made: no completed setup, no
    // welcome shown, no autostart default applied and no autostart entry. An entry found later in
    // a test was therefore written during that test. The permission reading is not reset, so a
    // test that depends on it calls setReading() first.
    void init()
    {
        Defaults::shared().remove(SharedSettings::setupCompleteKey);
        Defaults::shared().remove(SharedSettings::welcomeShownKey);
        Defaults::shared().remove(OpenAtLogin::defaultAppliedKey);
        QFile::remove(OpenAtLogin::entryPath());
        m_finished = 0;
        m_readyClosed = 0;
        m_setup = std::make_unique<SetupWindow>(*m_permissions, *m_hotkeys, m_session->downloads(), [this] { ++m_finished; });
        m_setup->onReadyClosed = [this] { ++m_readyClosed; };
    }

    void cleanup()
    {
        m_setup.reset();
        // isShowingReady() is static, so its answer outlives the SetupWindow object. Checking
        // after the reset catches a ready window that would otherwise count as showing in the next
        // test.
        QVERIFY(!SetupWindow::isShowingReady());
    }

    void situations_data()
    {
        // The string columns are QString although the rows pass plain literals: QTest's operator<<
        // for const char * converts them. An empty counter stands for no counter at all.
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<Reading>("permissions");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("nextTitle");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("first run, nothing granted")
            << false << reading(false, false) << 1 << "Welcome to Wendlow" << "Step 1 of 3" << false << "Continue" << false;
        QTest::newRow("first run, microphone only")
            << false << reading(true, false) << 1 << "Welcome to Wendlow" << "Step 1 of 3" << false << "Continue" << false;
        // With both permissions granted, a first run opens on step 2 and still offers Back. After
        // a completed setup the same reading gives the single unnumbered step with Done enabled,
        // as the last row shows.
        QTest::newRow("first run, both granted")
            << false << reading(true, true) << 2 << "Welcome to Wendlow" << "Step 2 of 3" << true << "Continue" << true;
        QTest::newRow("complete, accessibility off")
            << true << reading(true, false) << 1 << "Allow Wendlow again" << "" << false << "Done" << false;
        QTest::newRow("complete, both granted")
            << true << reading(true, true) << 1 << "Allow Wendlow again" << "" << false << "Done" << true;
    }

    void situations()
    {
        QFETCH(bool, setupComplete);
        QFETCH(Reading, permissions);
        QFETCH(int, step);
        QFETCH(QString, title);
        QFETCH(QString, counter);
        QFETCH(bool, back);
        QFETCH(QString, nextTitle);
        QFETCH(bool, enabled);
        // The flag and the reading are set before show(), because the step the window opens on is
        // expected to follow from them.
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, setupComplete);
        setReading(permissions);
        m_setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_setup->window()));
        QCOMPARE(m_setup->window()->windowTitle(), u"Set Up Wendlow"_qs);
        QCOMPARE(view()->step(), step);
        QCOMPARE(view()->header()->title(), title);
        // counterText() is optional. value_or turns a missing counter into an empty string, which
        // equals the "" in the table.
        QCOMPARE(view()->header()->counterText().value_or(QString()), counter);
        QCOMPARE(view()->header()->accessibleName().contains(u"Your spoken words, written right."_qs), true);
        // isVisible() is true only when the parents are shown too, which is why the window is
        // waited for first.
        QCOMPARE(view()->buttons()->backButton()->isVisible(), back);
        QCOMPARE(next()->text(), nextTitle);
        QCOMPARE(next()->isEnabled(), enabled);
    }

    // Each step of setup, at the window's first width and at its narrowest: the window is as
    // tall as the step's wrapped texts need, so none of them is cut off.
    void everyStepIsWhole_data()
    {
        // The reading picks the step that opens: nothing granted stays on the permissions step,
        // both granted starts on the microphone step. The last row sets setupComplete to reach the
        // permissions-only form.
        QTest::addColumn<bool>("setupComplete");
        QTest::addColumn<Reading>("permissions");
        QTest::addColumn<int>("width");
        QTest::newRow("permissions, 720") << false << reading(false, false) << 720;
        QTest::newRow("permissions, 620") << false << reading(false, false) << 620;
        QTest::newRow("microphone, 720") << false << reading(true, true) << 720;
        QTest::newRow("microphone, 620") << false << reading(true, true) << 620;
        QTest::newRow("allow again, 620") << true << reading(false, true) << 620;
    }

    void everyStepIsWhole()
    {
        QFETCH(bool, setupComplete);
        QFETCH(Reading, permissions);
        QFETCH(int, width);
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, setupComplete);
        setReading(permissions);
        m_setup->show();
        QWidget *window = m_setup->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Only the width changes; the height is left for the window to adapt. The window system
        // may apply a resize later, so the test waits for the width before looking at the texts.
        window->resize(width, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), width, longWait);
        // The expression is evaluated again on each try, which gives the wrapped texts time to
        // settle. On failure the comparison names the texts that are cut off.
        QTRY_COMPARE_WITH_TIMEOUT(CutText::described(window), QStringList(), longWait);
    }

    // Microphones plugged in one after another and found with Refresh: the list grows with its
    // rows while the window has room, and scrolls from there. Every row ends clear of the scroll
    // bar, and a long name ends in "…" inside its row.
    void theMicrophoneListGrowsWithItsRows()
    {
        const QString longName = u"Logitech BRIO 4K Stream Edition Webcam Analog Stereo Microphone (USB Audio)"_qs;
        setReading(reading(true, true));
        m_setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_setup->window()));
        auto *step = view()->findChild<MicrophoneStep *>();
        QVERIFY(step);
        QScrollArea *list = step->list();
        QStringList modules;
        // The loaded modules live in the sound server and would outlast the test. The guard also
        // runs when a check returns early, and it captures the list by reference, so it unloads
        // modules added after this point.
        const auto unload = qScopeGuard([&] {
            for (const QString &module : std::as_const(modules))
                pactl({u"unload-module"_qs, module});
        });
        // Each pass adds one microphone and repeats the checks. The loop ends after the first pass
        // in which the list is shorter than its rows, so the scrolling state is checked once too.
        for (bool scrolls = false; !scrolls;) {
            // The process id keeps source names apart between test runs sharing a sound server.
            // The first pass has index 0 and takes the long name; the second has one module loaded
            // and becomes "Desk Mic 1".
            const QString name = u"wendlow_list_%1_%2"_qs.arg(QCoreApplication::applicationPid()).arg(modules.size());
            const QString description = modules.isEmpty() ? longName : u"Desk Mic %1"_qs.arg(modules.size());
            const QString module = pactl({u"load-module"_qs, u"module-null-source"_qs, u"source_name="_qs + name,
                                          u"description=\""_qs + description + u"\""_qs});
            QVERIFY(!module.isEmpty());
            modules << module;
            // Compared with the count before the click, because the sound server may have
            // microphones of its own. The new row must exist as soon as click() returns.
            const int before = step->microphoneRows().size();
            step->refreshButton()->click();
            QCOMPARE(step->microphoneRows().size(), before + 1);
            // The new rows show once the list is laid out again.
            QTRY_VERIFY_WITH_TIMEOUT(step->microphoneRows().constLast()->isVisible(), longWait);

            const int rows = list->widget()->sizeHint().height();
            // Two settled states are accepted: the list exactly as tall as its rows, or shorter
            // with its scroll bar showing. With 400 pixels of rows, a height of 400 passes, 350
            // passes only with the bar, and 450 keeps waiting.
            QTRY_VERIFY_WITH_TIMEOUT(list->height() == rows
                                         || (list->height() < rows && list->verticalScrollBar()->isVisible()),
                                     longWait);
            scrolls = list->height() < rows;
            QTRY_COMPARE_WITH_TIMEOUT(list->verticalScrollBar()->isVisible(), scrolls, longWait);
            QScrollBar *bar = list->verticalScrollBar();
            // The rows take the narrower width once the list is laid out beside its bar.
            const auto rowsPastTheBar = [&] {
                // Both positions are in the list's coordinates. A row's right edge is taken as one
                // past its last pixel, so touching the bar is allowed: with the bar at 580, a row
                // ending at 580 passes and one at 581 is reported.
                const int clear = scrolls ? bar->mapTo(list, QPoint(0, 0)).x() : list->width();
                QList<SetupChoice *> all = step->microphoneRows();
                all.prepend(step->systemDefaultRow());
                QStringList past;
                for (SetupChoice *row : std::as_const(all)) {
                    const int right = row->mapTo(list, QPoint(row->width(), 0)).x();
                    if (right > clear)
                        past << u"%1 ends at %2, past %3"_qs.arg(row->accessibleName()).arg(right).arg(clear);
                }
                return past;
            };
            QTRY_COMPARE_WITH_TIMEOUT(rowsPastTheBar(), QStringList(), longWait);
            // Searched again in each pass, as a refresh may have replaced the rows. The accessible
            // name is compared because it keeps the full text while the label shows a shortened
            // one.
            SetupChoice *named = nullptr;
            for (SetupChoice *row : step->microphoneRows())
                if (row->accessibleName() == longName)
                    named = row;
            QVERIFY(named);
            ElidedLabel *title = named->titleLabel();
            QVERIFY2(title->shownText().endsWith(u'…'), qPrintable(title->shownText()));
            QVERIFY(title->fontMetrics().horizontalAdvance(title->shownText()) <= title->width());
            // QRect::right() is x + width - 1, hence the strict comparison. A title at x 40 and
            // 260 wide ends at 299, which still fits a row 300 wide.
            QVERIFY(title->geometry().right() < named->width());
        }
    }

    // The permissions are granted while the window is already open. That enables Continue but
    // leaves the view on step 1, so the first click leads to step 2; a window opened with both
    // granted would start there.
    void firstRunWalksThroughAndBack()
    {
        setReading(reading(false, false));
        m_setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_setup->window()));
        // The button follows the readings as they are refreshed.
        setReading(reading(true, true));
        QVERIFY(next()->isEnabled());
        next()->click();
        QCOMPARE(view()->step(), 2);
        QCOMPARE(view()->header()->counterText(), std::optional(u"Step 2 of 3"_qs));
        QVERIFY(view()->buttons()->backButton()->isVisible());
        next()->click();
        QCOMPARE(view()->step(), 3);
        QCOMPARE(next()->text(), u"Finish Setup"_qs);
        QVERIFY(next()->isEnabled()); // the tiny model is installed
        view()->buttons()->backButton()->click();
        // The two clicks undo the two steps forward, from 3 to 2 to 1, where Back disappears
        // again.
        view()->buttons()->backButton()->click();
        QCOMPARE(view()->step(), 1);
        QVERIFY(!view()->buttons()->backButton()->isVisible());
    }

    void finishSetupWaitsForTheModel()
    {
        // The model is removed before the window is shown, so the last step finds it missing.
        m_fixture->uninstall(SpeechModel::parakeetV3);
        m_fixture->freeSpace = 1000; // the download is refused at once, and nothing is fetched
        // The fixture is shared by the whole class, and firstRunWalksThroughAndBack() expects the
        // model to be installed. The guard puts the model and the free space back even if a check
        // fails midway.
        const auto restore = qScopeGuard([this] {
            m_fixture->freeSpace.reset();
            TinyModels::install(u"predictable"_qs, m_fixture->folderOf(SpeechModel::parakeetV3));
        });
        setReading(reading(true, true));
        m_setup->show();
        next()->click();
        QCOMPARE(next()->text(), u"Finish Setup"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(m_session->downloads().modelDownloadProblem().has_value(), longWait);
        QVERIFY(!next()->isEnabled());
        // Return must not get past a disabled button: the finish count stays at 0.
        QTest::keyClick(m_setup->window(), Qt::Key_Return);
        QCOMPARE(m_finished, 0);
        // The files arrive (as from a download elsewhere): Finish Setup enables itself.
        TinyModels::install(u"predictable"_qs, m_fixture->folderOf(SpeechModel::parakeetV3));
        m_session->downloads().cancelDownload(); // any session change makes the window look again
        QTRY_VERIFY(next()->isEnabled());
    }

    void returnActsOnlyWhileEnabled()
    {
        setReading(reading(false, false));
        m_setup->show();
        // Waits for an active window, not merely an exposed one, because the test depends on
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(m_setup->window()));
        QTest::keyClick(m_setup->window(), Qt::Key_Return);
        QCOMPARE(view()->step(), 1);
        setReading(reading(true, true));
        // A real key press goes to the widget with the focus, so the key is sent there, and to the
        // window only when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_setup->window(), Qt::Key_Return);
        QCOMPARE(view()->step(), 2);
    }

    // A window opened after setup was completed only repairs permissions. Done therefore reports
    // finishing once, but shows no ready window and writes no autostart entry.
    void doneClosesWithoutTheReadyWindow()
    {
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        setReading(reading(true, true));
        m_setup->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_setup->window()));
        next()->click();
        QVERIFY(!m_setup->window()->isVisible());
        QCOMPARE(m_finished, 1);
        QVERIFY(!SetupWindow::isShowingReady());
        QVERIFY(!QFile::exists(OpenAtLogin::entryPath()));
    }

    void finishingWritesOneAutostartEntryEver()
    {
        setReading(reading(true, true));
        m_setup->show();
        QCOMPARE(view()->step(), 2);
        next()->click();
        next()->click(); // Finish Setup
        QVERIFY(SetupWindow::isShowingReady());
        QCOMPARE(Defaults::shared().boolValue(SharedSettings::setupCompleteKey), std::optional(true));
        QCOMPARE(m_finished, 1);
        QVERIFY(QFile::exists(OpenAtLogin::entryPath()));
        QVERIFY(m_setup->window()->findChild<WelcomeReadyView *>());
        QCOMPARE(m_setup->window()->windowTitle(), u"Wendlow"_qs);
        QVERIFY(QTest::qWaitForWindowExposed(m_setup->window()));

        // The ready window has its own callback: closing it raises m_readyClosed and stores
        // welcomeShownKey, while m_finished stays at 1 from the finish before.
        m_setup->window()->close();
        QCOMPARE(m_readyClosed, 1);
        QCOMPARE(Defaults::shared().boolValue(SharedSettings::welcomeShownKey), std::optional(true));
        QCOMPARE(Defaults::shared().boolValue(SharedSettings::setupCompleteKey), std::optional(true));

        // The user turns it off; a later finish leaves it off.
        QVERIFY(QFile::remove(OpenAtLogin::entryPath()));
        // Calls finishSetup() directly, without walking through the steps. The finish callback
        // runs a second time, yet the entry the user removed is not written again.
        m_setup->finishSetup();
        QVERIFY(!QFile::exists(OpenAtLogin::entryPath()));
        QCOMPARE(m_finished, 2);
        m_setup->window()->close();
        QCOMPARE(m_readyClosed, 2);
    }

    void readyWindowClosesOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Start button") << "start";
        QTest::newRow("close button") << "close";
        QTest::newRow("setup shown again") << "show";
    }

    void readyWindowClosesOnce()
    {
        QFETCH(QString, how);
        setReading(reading(true, false));
        m_setup->finishSetup();
        // A QPointer turns null when its widget is deleted. Closing the window or showing setup
        // again may delete it, so the later close is tried only if it still exists.
        QPointer<QWidget> ready = m_setup->window();
        QVERIFY(QTest::qWaitForWindowExposed(ready));
        QVERIFY(SetupWindow::isShowingReady());
        QCOMPARE(m_readyClosed, 0);
        if (how == u"start")
            ready->findChild<WelcomeReadyView *>()->startButton()->click();
        else if (how == u"close")
            ready->close();
        else
            m_setup->show();
        QCOMPARE(m_readyClosed, 1);
        QVERIFY(!SetupWindow::isShowingReady());
        QCOMPARE(Defaults::shared().boolValue(SharedSettings::welcomeShownKey), std::optional(true));
        // Closing it again, or replacing it, runs nothing more.
        if (ready)
            ready->close();
        // For the "show" row this is the second show(), for the others the first. In each case the
        // ready window is already gone, so the count stays at 1.
        m_setup->show();
        QCOMPARE(m_readyClosed, 1);
        // The setup shown afterwards is the permissions-only one.
        QCOMPARE(view()->header()->title(), u"Allow Wendlow again"_qs);
        QCOMPARE(view()->step(), 1);
    }

    // The ready window keeps the size of its content: the window manager is offered no
    // maximise button and can neither maximise nor resize it; it keeps its minimise button, as
    // a window of its own in the taskbar.
    void theReadyWindowKeepsOneSize()
    {
        m_setup->finishSetup();
        QPointer<QWidget> ready = m_setup->window();
        // Closes the window on an early return too; the QPointer keeps the guard from touching a
        // window that is already deleted.
        const auto closing = qScopeGuard([&ready] {
            if (ready)
                ready->close();
        });
        QVERIFY(QTest::qWaitForWindowExposed(ready));
        const DesktopWindows desktop;
        // frameOffers() is optional. A missing answer becomes a default FrameOffers and the
        // comparison is tried again, which gives the window manager time to set up the frame.
        QTRY_COMPARE(desktop.frameOffers(ready->winId()).value_or(FrameOffers()), FrameOffers::fixedWindow());
    }

    void showAgainStartsAfresh()
    {
        setReading(reading(true, true));
        m_setup->show();
        QPointer<QWidget> first = m_setup->window();
        // Moves away from the step the window opened on. Without this, a second window that
        // wrongly kept the old step could not be told from a fresh one.
        view()->buttons()->backButton()->click();
        QCOMPARE(view()->step(), 1);
        m_setup->show();
        QVERIFY(m_setup->window() != first.data());
        // The old window may be deleted only once the event loop runs, so its end is waited for
        // and not checked at once.
        QTRY_VERIFY(!first);
        QCOMPARE(view()->step(), 2);
    }

    void setupSizeKeepsInsideTheScreen_data()
    {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        // The size is at most 720 by 660 and leaves 40 pixels of the available space in each
        // direction. A width of 700 gives 700 - 40 = 660, a height of 650 gives 610, and a large
        // screen changes nothing.
        QTest::newRow("large screen") << QSize(1920, 1050) << QSize(720, 660);
        QTest::newRow("narrow screen") << QSize(700, 1050) << QSize(660, 660);
        QTest::newRow("low screen") << QSize(1920, 650) << QSize(720, 610);
    }

    void setupSizeKeepsInsideTheScreen()
    {
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(SetupWindow::setupSize(available), size);
    }

    void headerCounter_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("counter");
        QTest::newRow("1 of 3") << 1 << 3 << "Step 1 of 3";
        // A step beyond the total is held at the total, so 4 of 3 reads "Step 3 of 3". A total of
        // zero or less gives no counter.
        QTest::newRow("past the total") << 4 << 3 << "Step 3 of 3";
        QTest::newRow("no numbered setup") << 1 << 0 << "";
        QTest::newRow("negative total") << 1 << -2 << "";
    }

    void headerCounter()
    {
        QFETCH(int, current);
        QFETCH(int, total);
        QFETCH(QString, counter);
        QCOMPARE(OnboardingBrandHeader::counterText(current, total).value_or(QString()), counter);
    }
};

// The tests show widgets, which need a QApplication and not just a QCoreApplication. The moc
// include after it must stay below the class, since the generated code needs its full definition.
WENDLOW_TEST_MAIN_WITH(TestSetupWindow, QApplication)
#include "tst_SetupWindow.moc"
