// The floating Dictate button's controller: offsets, placement, clamping and resizing as
// tables; showing and hiding by its setting; an XTest drag; a click that leaves another
// program's field focused; and the pointer's second screen in a child desktop of two screens.
#include "DesktopTest.h"
#include "PrivateXServer.h"
#include "Services/SharedSettings.h"
#include "SessionFixture.h"

#include "CaptureKit/Microphones.h"
#include "HotkeyKit/HotkeyController.h"
#include "Shell/ButtonPanel.h"
#include "Shell/FloatingBarView.h"
#include "Shell/FloatingButton.h"
#include "Shell/FloatingButtonPlacement.h"
#include "Store/Defaults.h"
#include "Surfaces/ReduceMotion.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Tests the floating button at three levels: geometry and text functions checked from tables, the
// settings that decide whether it shows, and real pointer events sent to an X server. One fixture,
// session and hotkey controller, made in initTestCase, are shared by the tests that need them,
// while init puts the stored settings back so that the button shows at its default offset. The
// drag and click tests skip without the desktop session. The two-screen test runs its own
// executable again on a private X server and judges that child by its exit code and output.
constexpr int longWait = 20000;
// Set by the parent run for its child; its presence alone, not its value, picks the branch in
// followsThePointerToASecondScreen.
const char *twoScreensVariable = "WENDLOW_TWO_SCREENS";

// Qt's own X connection. The native interface is null unless Qt runs on its X11 platform, so
// callers must first know that they are on one.
Display *display()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

// Screen -1 means the screen the pointer is already on, so this cannot carry it to another X
// screen. The flush sends the buffered request, and qWait runs the event loop so that Qt handles
// the motion before the next step.
void movePointer(const QPoint &to)
{
    XTestFakeMotionEvent(display(), -1, to.x(), to.y(), CurrentTime);
    XFlush(display());
    QTest::qWait(20);
}

// Presses or releases button 1, the left one, wherever the pointer stands; call movePointer first.
void pressButton(bool down)
{
    XTestFakeButtonEvent(display(), 1, down, CurrentTime);
    XFlush(display());
    QTest::qWait(40);
}

// A drag as a hand makes it: press, move in small steps, let go.
void drag(const QPoint &from, const QPoint &to)
{
    movePointer(from);
    pressButton(true);
    // Multiplying before dividing keeps the steps even and makes step 20 land exactly on the
    // target: a move by (-300, -200) goes (-15, -10) at a time. With equal ends each step stays on
    // the spot.
    for (int step = 1; step <= 20; ++step)
        movePointer(from + (to - from) * step / 20);
    pressButton(false);
}

QPoint centre(QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

} // namespace

class TestFloatingButton : public QObject
{
    Q_OBJECT

private:
    // Declared in order of dependence: the fixture makes the session and the controller is built
    // on the session. Members are destroyed in reverse, so keep this order.
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;

    // The toggle the application gives the button.
    void toggle()
    {
        // Phases other than idle and listening are left alone, so a click during them does
        // nothing.
        if (m_session->phase() == DictationSession::Phase::idle)
            m_hotkeys->perform(HotkeyAction::start, u"menu"_qs);
        else if (m_session->phase() == DictationSession::Phase::listening)
            m_hotkeys->perform(HotkeyAction::stop, u"menu"_qs);
    }

    // The geometry expected of the panel. It uses the same place function as the table in
    // placement, which checks that function by plain numbers; the window tests therefore check
    // which screen, size and offset the button used. The available geometry leaves out the space
    // that desktop panels reserve.
    static QRect corner(QScreen *screen, const QSize &size, const QSizeF &offset)
    {
        return QRect(FloatingButtonPlacement::place(screen->availableGeometry(), size, offset), size);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ReduceMotion::setForTesting(true);
        Microphones::setChosen(u"wendlow_sine"_qs);
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_hotkeys = std::make_unique<HotkeyController>(*m_session);
    }

    // Runs before each test function and each data row. The two button keys are removed, not
    // written, because their absence is what gives a shown button at {24, 24}. Without this, the
    // {1, 1} that the drag test leaves behind would move the panel in later tests.
    void init()
    {
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        Defaults::shared().remove(FloatingButton::enabledKey);
        Defaults::shared().remove(FloatingButton::offsetKey);
    }

    void cleanupTestCase()
    {
        // The controller goes first, since it was built on the session.
        m_hotkeys.reset();
        m_session.reset();
    }

    void offsets_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QSizeF>("offset");
        // The null string stands for a missing setting and is the one row to expect the default of
        // 24; text that cannot be read gives zero instead.
        QTest::addRow("nothing stored") << QString() << QSizeF(24, 24);
        QTest::addRow("as written") << u"{24, 24}"_qs << QSizeF(24, 24);
        QTest::addRow("fractions and signs") << u"{10.5, -3}"_qs << QSizeF(10.5, -3);
        QTest::addRow("spaces") << u"  { 5 ,7 } "_qs << QSizeF(5, 7);
        QTest::addRow("exponent") << u"{1e3, 2}"_qs << QSizeF(1000, 2);
        QTest::addRow("one number") << u"{12}"_qs << QSizeF(0, 0);
        QTest::addRow("no braces") << u"12, 30"_qs << QSizeF(0, 0);
        QTest::addRow("words") << u"{left, top}"_qs << QSizeF(0, 0);
        QTest::addRow("empty") << u""_qs << QSizeF(0, 0);
        // The first number overflows a double, and the readable 2 is dropped with it: an offset is
        // taken whole or not at all.
        QTest::addRow("beyond a double") << u"{1e999, 2}"_qs << QSizeF(0, 0);
    }

    void offsets()
    {
        QFETCH(QString, stored);
        QFETCH(QSizeF, offset);
        // Turns the table's null string into "no value", so that a missing setting stays distinct
        // from a stored text.
        QCOMPARE(FloatingButtonPlacement::parseOffset(stored.isNull() ? std::nullopt : std::optional<QString>(stored)), offset);
    }

    void offsetsRoundTrip()
    {
        for (const QSizeF &offset : {QSizeF(24, 24), QSizeF(-17, 300), QSizeF(0.5, 1200.25)})
            QCOMPARE(FloatingButtonPlacement::parseOffset(FloatingButtonPlacement::offsetText(offset)), offset);
        // The round trip would pass with any format that reads itself back; this pins the exact
        // text that is stored.
        QCOMPARE(FloatingButtonPlacement::offsetText(QSizeF(24, 24)), u"{24, 24}"_qs);
    }

    // An offset is the gap between the panel's right and bottom edges and those of the visible
    // frame, so larger offsets move the panel left and up. The default corner works out as x =
    // 1920 - 196 - 24 = 1700 and y = 1080 - 56 - 24 = 1000.
    void placement_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QSizeF>("offset");
        QTest::addColumn<QPoint>("origin");
        const QRect screen(0, 0, 1920, 1080);
        const QSize panel(196, 56);
        QTest::addRow("default corner") << screen << panel << QSizeF(24, 24) << QPoint(1920 - 196 - 24, 1080 - 56 - 24);
        QTest::addRow("no offset") << screen << panel << QSizeF(0, 0) << QPoint(1920 - 196, 1080 - 56);
        // Negative gaps would push the panel past the edges, so it stops flush with them at (1724,
        // 1024).
        QTest::addRow("beyond the right and bottom") << screen << panel << QSizeF(-40, -40) << QPoint(1920 - 196, 1080 - 56);
        QTest::addRow("larger than the screen") << screen << panel << QSizeF(5000, 5000) << QPoint(0, 0);
        QTest::addRow("on a second screen") << QRect(1920, 0, 1280, 1024) << panel << QSizeF(24, 24)
                                            << QPoint(1920 + 1280 - 196 - 24, 1024 - 56 - 24);
        // The height offset asks for y = 1080 - 56 - 2000 = -976, which is held at the frame's own
        // top, 32, and not at 0.
        QTest::addRow("under a top panel") << QRect(0, 32, 1920, 1048) << panel << QSizeF(24, 2000) << QPoint(1920 - 220, 32);
        QTest::addRow("left of a side panel") << QRect(64, 0, 1856, 1080) << panel << QSizeF(3000, 24) << QPoint(64, 1080 - 80);
        // A panel that cannot fit is treated differently on each axis: x is 150 - 196 = -46, so
        // the right edges meet and the left side hangs out, while y stays at the top, 0, instead
        // of 40 - 56 = -16.
        QTest::addRow("panel wider than the frame") << QRect(0, 0, 150, 40) << panel << QSizeF(24, 24) << QPoint(150 - 196, 0);
    }

    void placement()
    {
        QFETCH(QRect, visible);
        QFETCH(QSize, panel);
        QFETCH(QSizeF, offset);
        QFETCH(QPoint, origin);
        QCOMPARE(FloatingButtonPlacement::place(visible, panel, offset), origin);
    }

    // The reverse of placement: from where the panel stands to the offset to store. In the corner,
    // 1920 - (1700 + 196) = 24 and 1080 - (1000 + 56) = 24.
    void savedOffsets_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QSizeF>("offset");
        QTest::addRow("in the corner") << QRect(0, 0, 1920, 1080) << QRect(1700, 1000, 196, 56) << QSizeF(24, 24);
        QTest::addRow("top left") << QRect(0, 0, 1920, 1080) << QRect(0, 0, 196, 56) << QSizeF(1724, 1024);
        // Clamping belongs to placing, not to saving: 1920 - 1996 = -76 and 1080 - 1116 = -36 are
        // returned as they are.
        QTest::addRow("over the edge, kept as it is") << QRect(0, 0, 1920, 1080) << QRect(1800, 1060, 196, 56) << QSizeF(-76, -36);
        QTest::addRow("second screen") << QRect(1920, 30, 1280, 994) << QRect(2900, 900, 200, 56) << QSizeF(100, 68);
    }

    void savedOffsets()
    {
        QFETCH(QRect, visible);
        QFETCH(QRect, panel);
        QFETCH(QSizeF, offset);
        QCOMPARE(FloatingButtonPlacement::offsetOf(visible, panel), offset);
        // Placing at the saved offset puts a panel inside the frame back where it was.
        if (visible.contains(panel))
            QCOMPARE(FloatingButtonPlacement::place(visible, panel.size(), offset), panel.topLeft());
    }

    // The right edge stays fixed at 1700 + 196 = 1896 while the width changes, so a width of 260
    // starts at 1896 - 260 = 1636. Top and height do not change.
    void resizing_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QRect>("frame");
        const QRect frame(1700, 1000, 196, 56);
        QTest::addRow("wider grows to the left") << 260.0 << QRect(1636, 1000, 260, 56);
        QTest::addRow("narrower shrinks from the left") << 150.0 << QRect(1746, 1000, 150, 56);
        QTest::addRow("0.5 wider is ignored") << 196.5 << frame;
        QTest::addRow("0.4 narrower is ignored") << 195.6 << frame;
        // A difference must exceed 0.5 to count. 196.6 does, and is rounded to 197 whole pixels,
        // which moves the left edge to 1699.
        QTest::addRow("0.6 wider counts") << 196.6 << QRect(1699, 1000, 197, 56);
        QTest::addRow("no width") << 0.0 << frame;
        QTest::addRow("negative width") << -10.0 << frame;
    }

    void resizing()
    {
        QFETCH(double, width);
        QFETCH(QRect, frame);
        QCOMPARE(FloatingButtonPlacement::resized(QRect(1700, 1000, 196, 56), width), frame);
    }

    // Both settings are stored as text so that rows can hold values that are no boolean. Such a
    // value falls back to "not complete" for the setup but to "on" for the button, and an
    // incomplete setup overrules the button's own setting.
    void enabled_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("fresh install") << QString() << QString() << false;
        QTest::addRow("setup not complete, button on") << u"false"_qs << u"true"_qs << false;
        QTest::addRow("setup complete, nothing stored") << u"true"_qs << QString() << true;
        QTest::addRow("setup complete, button off") << u"true"_qs << u"false"_qs << false;
        QTest::addRow("setup complete, not a boolean") << u"true"_qs << u"sometimes"_qs << true;
        QTest::addRow("setup not a boolean") << u"yes please"_qs << u"true"_qs << false;
    }

    void enabled()
    {
        QFETCH(QString, setup);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        Defaults &defaults = Defaults::shared();
        // A null cell has to remove the key, because init has just stored the setup as complete.
        setup.isNull() ? defaults.remove(SharedSettings::setupCompleteKey) : defaults.setString(SharedSettings::setupCompleteKey, setup);
        button.isNull() ? defaults.remove(FloatingButton::enabledKey) : defaults.setString(FloatingButton::enabledKey, button);
        QCOMPARE(FloatingButton::isEnabled(), enabled);
    }

    void showsAndHidesBySetting()
    {
        FloatingButton button(*m_session, [] {});
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, false);
        button.refresh();
        // Before the first showing there may be no panel at all, so a null one passes too.
        QVERIFY(!button.panel() || !button.panel()->isVisible());

        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        button.refresh();
        ButtonPanel *panel = button.panel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(button.isFollowing());
        QCOMPARE(panel->geometry(), corner(button.screen(), panel->size(), QSizeF(24, 24)));
        // Two separate guards for the focus: this attribute covers the moment of showing, the
        // window flag below covers later clicks.
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);

        Defaults::shared().setBool(FloatingButton::enabledKey, false);
        button.refresh();
        QVERIFY(!panel->isVisible());
        QVERIFY(!button.isFollowing());
        QCOMPARE(button.panel(), panel); // kept for the next time

        Defaults::shared().remove(FloatingButton::enabledKey);
        // Stored while the panel is hidden, so the refresh must read the offset again and not
        // reuse the earlier place.
        Defaults::shared().setString(FloatingButton::offsetKey, u"{300, 200}"_qs);
        button.refresh();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), corner(button.screen(), panel->size(), QSizeF(300, 200)));
        // Forgets the stored offset and moves the panel at once, with no refresh in between.
        button.resetPosition();
        QVERIFY(!Defaults::shared().contains(FloatingButton::offsetKey));
        QCOMPARE(panel->geometry(), corner(button.screen(), panel->size(), QSizeF(24, 24)));
    }

    void dragStoresItsPlace()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        FloatingButton button(*m_session, [] {});
        button.refresh();
        ButtonPanel *panel = button.panel();
        // Injected events go to whatever window lies under the pointer, so the panel must be on
        // screen before the drag.
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const QRect before = panel->geometry();
        FloatingBarView *bar = button.bar();
        const QPoint grip = bar->mapToGlobal(bar->gripRect().center());
        drag(grip, grip - QPoint(300, 200));
        // The release reaches the panel through the event loop, so the stored offset may come a
        // little later.
        QTRY_VERIFY(Defaults::shared().contains(FloatingButton::offsetKey));
        QCOMPARE(panel->geometry(), before.translated(-300, -200));
        // Moving left and up widens both gaps: 24 + 300 = 324 and 24 + 200 = 224.
        QCOMPARE(FloatingButtonPlacement::parseOffset(Defaults::shared().string(FloatingButton::offsetKey)),
                 QSizeF(24 + 300, 24 + 200));
        QVERIFY(!panel->isDragging());
        // The follow timer does not put it back.
        QTest::qWait(3 * FloatingButton::followMs);
        QCOMPARE(panel->geometry(), before.translated(-300, -200));

        // A press without moving is no drag and stores nothing new.
        Defaults::shared().setString(FloatingButton::offsetKey, u"{1, 1}"_qs);
        const QPoint gripNow = bar->mapToGlobal(bar->gripRect().center());
        drag(gripNow, gripNow);
        QCOMPARE(Defaults::shared().string(FloatingButton::offsetKey), std::optional<QString>(u"{1, 1}"_qs));
    }

    void clickLeavesTheFocusWhereItWas()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        TargetProgram target(TargetProgram::Kind::qt, u"Typing here"_qs);
        QVERIFY(target.start());
        QVERIFY(DesktopTest::bringToFront(target));
        QVERIFY(target.focus("line"));
        // Checked against the target's process now, so that the later comparisons prove the focus
        // stayed with it.
        const qint64 front = DesktopTest::frontmostProcess();
        QCOMPARE(front, target.processId());

        FloatingButton button(*m_session, [this] { toggle(); });
        button.refresh();
        QVERIFY(QTest::qWaitForWindowExposed(button.panel()));
        QAbstractButton *main = button.bar()->mainButton();
        movePointer(centre(main));
        pressButton(true);
        pressButton(false);
        QTRY_COMPARE(m_session->phase(), DictationSession::Phase::listening);
        // Gives a late change of focus time to happen; checking at once could pass too early.
        QTest::qWait(200);
        QCOMPARE(DesktopTest::frontmostProcess(), front);
        QVERIFY(!button.panel()->isActiveWindow());

        // The pill follows the session: the cancel control cancels it, still without focus.
        QTRY_VERIFY(button.bar()->cancelButton()->isVisible());
        // Waits until the recorder has an outcome for its start before cancelling. This can
        // outlast the usual limit of the QTRY macros, hence the longer one.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->recorder().lastStart().has_value(), longWait);
        movePointer(centre(button.bar()->cancelButton()));
        pressButton(true);
        pressButton(false);
        QTRY_COMPARE(m_session->phase(), DictationSession::Phase::idle);
        QCOMPARE(DesktopTest::frontmostProcess(), front);
    }

    void followsThePointerToASecondScreen()
    {
        if (!qEnvironmentVariableIsSet(twoScreensVariable)) {
            // Run this function again, in a child desktop of two screens.
            if (!DesktopTest::available())
                QSKIP("needs scripts/desktop-session");
            PrivateXServer server({u"1280x800x24"_qs, u"1024x768x24"_qs});
            QVERIFY(server.start());
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The rest of the environment is inherited; only the display, the marker and the
            // platform are set. Forcing xcb matters because the child's branch needs an X
            // connection.
            environment.insert(u"DISPLAY"_qs, QString::fromLatin1(server.displayName()));
            environment.insert(QString::fromLatin1(twoScreensVariable), u"1"_qs);
            environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // Naming the function makes the child run this one alone, where the marker leads it
            // past this block.
            child.start(QCoreApplication::applicationFilePath(), {u"followsThePointerToASecondScreen"_qs});
            QVERIFY(child.waitForFinished(120000));
            const QString output = QString::fromUtf8(child.readAll());
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
            // A skipped test also exits with 0, so the PASS line is needed to show that the checks
            // really ran.
            QVERIFY2(output.contains(u"PASS   : TestFloatingButton::followsThePointerToASecondScreen()"_qs), qPrintable(output));
            return;
        }

        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        Display *x = display();
        // Warping to a position in a root window puts the pointer on that window's screen, which
        // movePointer cannot do.
        XWarpPointer(x, None, RootWindow(x, 0), 0, 0, 0, 0, 300, 300);
        XFlush(x);
        QTest::qWait(100);
        Defaults::shared().setString(FloatingButton::offsetKey, u"{40, 30}"_qs);
        FloatingButton button(*m_session, [] {});
        button.refresh();
        ButtonPanel *panel = button.panel();
        QCOMPARE(button.screen(), screens.at(0));
        QCOMPARE(panel->geometry(), corner(screens.at(0), panel->size(), QSizeF(40, 30)));

        XWarpPointer(x, None, RootWindow(x, 1), 0, 0, 0, 0, 500, 400);
        XFlush(x);
        // No refresh is called here: the button has to notice the pointer's new screen by itself.
        QTRY_COMPARE(button.screen(), screens.at(1));
        QTRY_COMPARE(panel->screen(), screens.at(1));
        // The same offset is applied to the smaller screen, so the gaps to the right and bottom
        // edges stay 40 and 30.
        QCOMPARE(panel->geometry(), corner(screens.at(1), panel->size(), QSizeF(40, 30)));
        QVERIFY(panel->isVisible());

        XWarpPointer(x, None, RootWindow(x, 0), 0, 0, 0, 0, 200, 200);
        XFlush(x);
        QTRY_COMPARE(button.screen(), screens.at(0));
        QCOMPARE(panel->geometry(), corner(screens.at(0), panel->size(), QSizeF(40, 30)));
    }
};

WENDLOW_TEST_MAIN_WITH(TestFloatingButton, QApplication)
#include "tst_FloatingButton.moc"
