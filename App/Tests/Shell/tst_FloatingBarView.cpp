// The floating button's pill: what it shows in each phase (texts, enabled state, border read
// from its pixels), its controls, Reduce Motion, how the panel follows its width, and what a
// screen reader finds over AT-SPI.
#include "AccessibleTree.h"
#include "Services/SharedSettings.h"
#include "SessionFixture.h"

#include "Shell/ButtonPanel.h"
#include "Shell/FloatingBarView.h"
#include "Shell/FloatingButton.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ReduceMotion.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

using Phase = FloatingBarView::Phase;

// Lets QTest::addColumn and QFETCH carry a Phase. It stands outside the unnamed namespace because
// the macro specialises a Qt template.
Q_DECLARE_METATYPE(Phase)

namespace {

// The border colour as it lands on the pill's fill.
QColor over(const QColor &top, const QColor &bottom)
{
    // Each channel is top * a + bottom * (1 - a), and the result is opaque. The red border, alpha
    // 0.85, on a white fill gives green 59 * 0.85 + 255 * 0.15, about 88, and blue 48 * 0.85 + 255
    // * 0.15, about 79.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Each channel is judged on its own and the limit is included: with a tolerance of 24, a pixel 24
// off in all three passes and one 25 off in a single channel fails. Alpha is ignored.
bool near(QRgb pixel, const QColor &expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Samples the middle of the pill's top edge, away from its rounded ends. grab() renders the view
// even when it isn't shown. Widget coordinates index the image directly, which holds at a device
// pixel ratio of 1.
QRgb borderPixel(FloatingBarView &view)
{
    const QImage shot = view.grab().toImage();
    const QRect pill = view.pillRect();
    return shot.pixel(pill.center().x(), pill.top());
}

// The label's pixel farthest from the pill's fill: the full colour of its strokes.
QColor labelInk(FloatingBarView &view)
{
    const QImage shot = view.grab().toImage();
    const QRect button = view.mainButton()->geometry();
    const QColor fill = view.palette().color(QPalette::Window);
    // Sums the differences of the three channels. Smoothed stroke edges are mixed with the fill
    // and so lie nearer to it than the stroke's core.
    const auto distance = [&fill](QRgb pixel) {
        return std::abs(qRed(pixel) - fill.red()) + std::abs(qGreen(pixel) - fill.green())
            + std::abs(qBlue(pixel) - fill.blue());
    };
    // The search starts from the fill at distance 0, so a label that drew nothing returns the fill
    // itself, and the comparison with the text colour then fails.
    QRgb ink = fill.rgb();
    // The label starts after the round icon (32 px) and its spacing.
    for (int y = button.top(); y <= button.bottom(); ++y) {
        // Skipping 42 px, the icon's 32 and 10 of spacing, keeps the icon's colours from being
        // taken for ink.
        for (int x = button.left() + 42; x <= button.right(); ++x) {
            if (distance(shot.pixel(x, y)) > distance(ink))
                ink = shot.pixel(x, y);
        }
    }
    return QColor(ink);
}

} // namespace

// Most tests build a view with two callbacks, the main button's and then Cancel's, put it in a
// phase with setState and read the result at once. That works because Reduce Motion, a setting
// these tests share, is on; the one test that turns it off turns it on again.
class TestFloatingBarView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Without this, widths and border pixels could be read halfway through an animation.
        ReduceMotion::setForTesting(true);
    }

    void phases_data()
    {
        QTest::addColumn<Phase>("phase");
        // Only listening has a row with hold set: letting go of the key is what ends it, so the
        // label and help no longer offer a click to stop.
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("red");
        // The working phases keep the idle help and name; of the texts, only the label follows
        // them.
        const QString idleHelp = u"Wendlow: start dictating where your cursor is"_qs;
        const QString idleName = u"Wendlow, dictate"_qs;
        QTest::addRow("idle") << Phase::idle << false << u"Dictate"_qs << true << idleHelp << idleName << false << false;
        QTest::addRow("listening") << Phase::listening << false << u"Stop and Type"_qs << true
                                   << u"Wendlow: stop and type your text"_qs << u"Wendlow, stop and type"_qs << true << true;
        QTest::addRow("listening, held") << Phase::listening << true << u"Listening"_qs << true
                                         << u"Wendlow: listening. Let go to type your text."_qs << u"Wendlow, listening"_qs
                                         << true << true;
        QTest::addRow("transcribing") << Phase::transcribing << false << u"Writing it down"_qs << false << idleHelp
                                      << idleName << true << false;
        QTest::addRow("cleaning") << Phase::cleaning << false << u"Cleaning up"_qs << false << idleHelp << idleName << true << false;
        QTest::addRow("inserting") << Phase::inserting << false << u"Writing it down"_qs << false << idleHelp << idleName
                                   << false << false;
    }

    void phases()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, hold);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(QString, help);
        QFETCH(QString, name);
        QFETCH(bool, cancel);
        QFETCH(bool, red);
        // Empty callbacks will do, since nothing is clicked here.
        FloatingBarView view({}, {});
        view.setState(phase, hold);
        QCOMPARE(view.mainButton()->text(), label);
        QCOMPARE(view.mainButton()->isEnabled(), enabled);
        QCOMPARE(view.mainButton()->toolTip(), help);
        QCOMPARE(view.mainButton()->accessibleName(), name);
        // The view is never shown, so isVisible() would be false in every row; isVisibleTo tells
        // whether Cancel would appear along with the view.
        QCOMPARE(view.cancelButton()->isVisibleTo(&view), cancel);
        QCOMPARE(view.cancelButton()->accessibleName(), u"Cancel (nothing is typed)"_qs);
        QCOMPARE(view.height(), 56);
        QCOMPARE(view.pillRect().height(), 44);
        // The label is never cut.
        QVERIFY(view.mainButton()->width() >= 42 + QFontMetrics(Brand::Font::bodySemibold()).horizontalAdvance(label));

        const QColor fill = view.palette().color(QPalette::Window);
        // The colours are written out rather than taken from FloatingBarView::borderColor, so a
        // change to them there fails this test.
        const QColor border = red ? QColor::fromRgbF(1.0f, 59 / 255.0f, 48 / 255.0f, 0.85f) : Brand::hex(0x1C4FD9, 0.35);
        QVERIFY2(near(borderPixel(view), over(border, fill), 24),
                 qPrintable(QColor(borderPixel(view)).name() + u" != "_qs + over(border, fill).name()));
    }

    // In every phase, also while the button is disabled, the label is drawn in the primary
    // text colour of the pill's palette.
    void theLabelIsInThePrimaryTextColour_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addRow("idle") << Phase::idle;
        QTest::addRow("listening") << Phase::listening;
        QTest::addRow("transcribing") << Phase::transcribing;
        QTest::addRow("cleaning") << Phase::cleaning;
        QTest::addRow("inserting") << Phase::inserting;
    }

    void theLabelIsInThePrimaryTextColour()
    {
        QFETCH(Phase, phase);
        FloatingBarView view({}, {});
        view.setState(phase, false);
        // The Active group is named because a disabled button would normally draw with the
        // Disabled one, and the label must not turn grey while the program works.
        const QColor primary = view.palette().color(QPalette::Active, QPalette::WindowText);
        const QColor ink = labelInk(view);
        // The tolerance is wider than the border's 24, because thin strokes may not cover even one
        // pixel fully.
        QVERIFY2(near(ink.rgb(), primary, 40), qPrintable(ink.name() + u" != "_qs + primary.name()));
    }

    void controlsRunOnce()
    {
        int toggles = 0;
        int cancels = 0;
        // The counters show that one click runs one callback once, and that the other is left
        // alone.
        FloatingBarView view([&] { ++toggles; }, [&] { ++cancels; });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setState(Phase::idle, false);
        QTest::mouseClick(view.mainButton(), Qt::LeftButton);
        QCOMPARE(toggles, 1);
        view.setState(Phase::transcribing, false);
        QTest::mouseClick(view.mainButton(), Qt::LeftButton);
        QCOMPARE(toggles, 1); // disabled while working
        // Cancel works in the same phase that disables the main button, so a transcription can
        // still be called off.
        QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancels, 1);
        // Inserting is the working phase without Cancel. The view is on screen here, so
        // isVisible() is meaningful.
        view.setState(Phase::inserting, false);
        QVERIFY(!view.cancelButton()->isVisible());
        // Rectangles that don't overlap intersect to a null QRect, so the grip and the main button
        // share no pixel.
        QCOMPARE(view.gripRect().intersected(view.mainButton()->geometry()), QRect());
        // The grip is no control: a press on it is left to the panel.
        QVERIFY(!view.childAt(view.gripRect().center()));
    }

    void reduceMotionShowsTheEndAtOnce()
    {
        FloatingBarView view({}, {});
        // Must come before setState, or the change to listening would not be animated and the next
        // check would fail.
        ReduceMotion::setForTesting(false);
        view.setState(Phase::listening, false);
        QVERIFY(view.isAnimating());
        QTRY_VERIFY(!view.isAnimating());
        // Turned on again before the next change of phase, which must then finish within setState,
        // with no wait; the tests that follow rely on it too.
        ReduceMotion::setForTesting(true);
        view.setState(Phase::idle, false);
        QVERIFY(!view.isAnimating());
        const QColor fill = view.palette().color(QPalette::Window);
        QVERIFY(near(borderPixel(view), over(FloatingBarView::borderColor(Phase::idle), fill), 24));
    }

    void panelWidensToTheLeft()
    {
        SessionFixture fixture;
        auto session = fixture.makeSession();
        // Setup counts as complete and any stored choice about the button is removed, so its
        // default decides; the panel is then expected to be visible after refresh().
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        Defaults::shared().remove(FloatingButton::enabledKey);
        FloatingButton button(*session, [] {});
        button.refresh();
        ButtonPanel *panel = button.panel();
        QVERIFY(panel && panel->isVisible());
        const QRect idle = panel->geometry();
        QCOMPARE(idle.height(), 56);
        // The edge just past the panel, x + width; QRect::right() would give one less.
        const int right = idle.x() + idle.width();

        // Sets the bar's phase directly, with no dictation in the session. The panel's geometry is
        // read straight afterwards, so it must follow within the call.
        button.bar()->setState(Phase::transcribing, false);
        const QRect working = panel->geometry();
        QVERIFY(working.width() > idle.width() + 26);
        // The right edge stays put and the left one gives way. From x 1000 and width 150 the edge
        // is 1150, so a working width of 230 must start at x 920.
        QCOMPARE(working.x() + working.width(), right);
        QCOMPARE(working.y(), idle.y());

        button.bar()->setState(Phase::idle, false);
        // The whole rectangle is compared, so going there and back must leave no drift in place or
        // size.
        QCOMPARE(panel->geometry(), idle);
    }

    void namesOverAtSpi()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        FloatingBarView view({}, {});
        view.setWindowTitle(u"Floating pill"_qs);
        // Listening while held gives the main button a name of its own and shows Cancel too, so
        // one state covers both lookups.
        view.setState(Phase::listening, true);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto main = AccessibleTree::find(u"Wendlow, listening"_qs);
        QVERIFY(main);
        QCOMPARE(main->role, u"push button"_qs);
        const auto cancel = AccessibleTree::find(u"Cancel (nothing is typed)"_qs);
        QVERIFY(cancel);
        QCOMPARE(cancel->role, u"push button"_qs);
        QStringList tree;
        // Names and descriptions are both gathered, since the grip's help text could turn up as
        // either.
        for (const AccessibleTree::Element &element : AccessibleTree::read())
            tree << element.name << element.description;
        // An empty tree would pass the next check without proving anything.
        QVERIFY(!tree.isEmpty());
        QVERIFY(!tree.contains(FloatingBarView::gripHelp()));
    }
};

namespace {
// Exposed on the accessibility bus whatever the bus said when this process started.
const bool exposed = AccessibleTree::exposeThisProcess();
} // namespace

WENDLOW_TEST_MAIN_WITH(TestFloatingBarView, QApplication)
#include "tst_FloatingBarView.moc"
