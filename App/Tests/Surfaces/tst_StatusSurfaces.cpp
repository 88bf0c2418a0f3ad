/*
 * Checks the status surfaces one by one: brand colours, the drawn mark, card fills, notices with
 * their countdown, and the indicator's model and pill. Drawings are rendered into images and
 * sampled at points worked out from their proportions, so a change of geometry means changing the
 * numbers here too. Notices share one current view whose countdown the tests turn by hand, and a
 * notice that a test leaves open stays until the next show replaces it. The indicator tests build
 * models of their own and share nothing but the reduced-motion setting.
 */
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/CardBackground.h"
#include "Surfaces/IndicatorModel.h"
#include "Surfaces/IndicatorView.h"
#include "Surfaces/LastNotice.h"
#include "Surfaces/Notice.h"
#include "Surfaces/NoticeCountdown.h"
#include "Surfaces/ReduceMotion.h"
#include "Surfaces/WendlowMark.h"
#include "Surfaces/WendlowMarkView.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Compares channel by channel, which leaves room for smoothed edges: orange has red 249, so 237
// and up passes. Alpha is not looked at, so a fully transparent pixel also counts as near black.
bool near(QRgb pixel, const QColor &expected, int tolerance = 12)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Rounds down to the pixel that contains the point. The point has to lie inside the image.
QRgb pixelAt(const QImage &image, double x, double y)
{
    return image.pixel(int(std::floor(x)), int(std::floor(y)));
}

// The window the window manager reports as active.
unsigned long activeWindow()
{
    // This interface is null unless Qt runs on X11, so the focus test needs an X display.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11->display();
    // False lets the server create the name when no window manager has set it yet; the property
    // then simply reads as absent.
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    unsigned long window = 0;
    // Asks for a single 32-bit item. Xlib hands such items over as unsigned long, even where that
    // is 64 bits wide, which is why the data is read through that type.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success && data && count == 1)
        window = *reinterpret_cast<unsigned long *>(data);
    // Xlib may allocate data even when the count is not the expected one, so it is freed on every
    // path.
    if (data)
        XFree(data);
    // 0 when no window is active or the property could not be read.
    return window;
}

} // namespace

class TestStatusSurfaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ReduceMotion::setForTesting(true);
        // From here on a notice ages only when a test calls Notice::tick, so the waits in the
        // tests do not use up its time.
        Notice::setManualTicks(true);
    }

    void brandColoursAreExact_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("hex");
        QTest::addRow("blue") << Brand::blue() << u"#1c4fd9"_qs;
        QTest::addRow("navy") << Brand::navy() << u"#0a1740"_qs;
        QTest::addRow("sky blue") << Brand::skyBlue() << u"#3b8cff"_qs;
        QTest::addRow("orange") << Brand::orange() << u"#f97316"_qs;
        QTest::addRow("glow orange") << Brand::glowOrange() << u"#fc8c26"_qs;
    }

    void brandColoursAreExact()
    {
        QFETCH(QColor, colour);
        QFETCH(QString, hex);
        // QColor::name() gives lower-case #rrggbb without alpha, so the table has to be written
        // that way.
        QCOMPARE(colour.name(), hex);
    }

    void glyphFillsTheCentredSquare()
    {
        // 300 × 200: the mark lives in the centred 200 × 200 square.
        const QImage image = WendlowMarkView::render(WendlowMarkView::Style::glyph(), QSize(300, 200));
        // The square covers x from 50 to 250, so the columns at 10 and 290 must stay fully
        // transparent.
        for (int y = 0; y < 200; y += 5) {
            QCOMPARE(qAlpha(image.pixel(10, y)), 0);
            QCOMPARE(qAlpha(image.pixel(290, y)), 0);
        }
        const double m = 200;
        const double k = 128.0 / 85.0;
        // Turns a point in unit coordinates, with v growing upwards, into a pixel. The mark is
        // enlarged by k, about 1.506, around u = 0.5 and v = 557/1024. For (0.5, 0.5) that gives x
        // = 150 and y = 100 + 1.506 × 8.79, about 113.2.
        const auto toView = [&](double u, double v) {
            return QPointF(50 + m / 2 + k * (u * m - m / 2), m / 2 - k * (v * m - 557.0 / 1024 * m));
        };
        // The baseline between the first two bars is orange; the middle bar is white over it.
        const QPointF baseline = toView((181.0 + 206.0) / 2 / 512, 0.5);
        // The point is halfway between 181 and 206 on the 512 grid, at about x = 113, clear of
        // both bars.
        QVERIFY(near(pixelAt(image, baseline.x(), baseline.y()), Brand::orange()));
        const QPointF bar = toView(0.5, 0.5);
        QVERIFY(near(pixelAt(image, bar.x(), bar.y()), Qt::white));
        // The ring's top is white and lies above the centre: the mark is upright.
        const QPointF ringTop = toView(0.5, 0.5 + 125.0 / 512);
        QVERIFY(near(pixelAt(image, ringTop.x(), ringTop.y()), Qt::white));
        // Image rows count downwards, so the smaller y is the higher point. A mark drawn upside
        // down would fail here.
        QVERIFY(ringTop.y() < bar.y());
        // An ear tip (55°, radius 23/64) points up and right.
        const QPointF tip = toView(0.5 + 0.8 * 23.0 / 64 * std::cos(55 * M_PI / 180), 0.5 + 0.8 * 23.0 / 64 * std::sin(55 * M_PI / 180));
        // The tip comes out at about (200, 42), to the right of the centre at 150 and well above
        // it.
        QVERIFY(near(pixelAt(image, tip.x(), tip.y()), Qt::white));
    }

    void iconTileGeometry()
    {
        const QImage image = WendlowMarkView::render(WendlowMarkView::Style::icon(), QSize(1024, 1024));
        // The tile spans 100…924 with a 185-point corner radius: its straight edge is opaque
        // blue just inside 100, the corner square's outer point is not filled.
        const QRgb insideTopEdge = image.pixel(512, 104);
        QCOMPARE(qAlpha(insideTopEdge), 255);
        // Tests only that blue clearly leads, not an exact colour.
        QVERIFY(qBlue(insideTopEdge) > qRed(insideTopEdge) + 60);
        // Twelve rows above this one the tile is filled, so the two samples enclose the edge at
        // 100. The limits here and below allow partly transparent pixels outside the tile.
        QVERIFY(qAlpha(image.pixel(512, 92)) < 128);
        // Inside the tile's outer square but outside its rounding: the corner's centre is at (285,
        // 285), about 256 away, and the radius is 185.
        QVERIFY(qAlpha(image.pixel(104, 104)) < 200);
        QCOMPARE(qAlpha(image.pixel(160, 512)), 255);
        // The mark inside keeps its own scale: the middle bar's centre is white.
        QVERIFY(near(image.pixel(512, 512), Qt::white));
    }

    void watermarkIsOneColour()
    {
        const QColor fill(10, 200, 30);
        const QImage image = WendlowMarkView::render(WendlowMarkView::Style::watermark(fill), QSize(256, 256));
        QVERIFY(near(image.pixel(128, 128), fill, 2)); // the middle bar
        // At 256 the ring's radius of 125 becomes 62.5 and its inner edge lies at 55.5, so 61
        // above the centre is on the ring and 28 above it, sampled next, is in the gap.
        QVERIFY(near(image.pixel(128, 128 - 61), fill, 2)); // the ring's top
        QCOMPARE(qAlpha(image.pixel(128, 100)), 0); // inside the ring, between bars and ring
    }

    void silhouetteBaselineReachesTheRing()
    {
        const double s = 512;
        const QPainterPath with = WendlowMark::silhouette(s, true);
        const QPainterPath without = WendlowMark::silhouette(s, false);
        // 193.5 is the middle of the gap from 181 to 206, so only the baseline can cover this
        // point.
        const QPointF betweenBars(193.5, 256); // on the baseline, between bars 1 and 2
        QVERIFY(with.contains(betweenBars));
        QVERIFY(!without.contains(betweenBars));
        // The baseline's rounded ends reach the ring's inner edge (radius 125 − 14).
        QVERIFY(with.contains(QPointF(256 - 110, 256)));
    }

    void cardsDifferOnlyInFill()
    {
        auto *a = new QLabel(u"Same content"_qs);
        auto *b = new QLabel(u"Same content"_qs);
        CardBackground tinted(a, CardBackground::Look::tint(Brand::blue()));
        CardBackground plain(b, CardBackground::Look::plain());
        // Equal hints mean that changing a card's look never shifts the layout around it.
        QCOMPARE(tinted.sizeHint(), plain.sizeHint());
        // 20 of 255 is a tint of about 8 per cent.
        QCOMPARE(tinted.fill().alpha(), 20);
        QVERIFY(tinted.fill() != plain.fill());
    }

    // The countdown turns four times a second, so 8 s takes 32 ticks and 2 s takes 8. A given of
    // -1.0 marks "no duration given", while -3.0 is passed on as a real negative value.
    void countdown_data()
    {
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<double>("given");
        QTest::addColumn<int>("hoveredTicks");
        QTest::addColumn<int>("ticksToHide");
        QTest::addRow("plain 8 s") << false << -1.0 << 0 << 32;
        QTest::addRow("action 20 s") << true << -1.0 << 0 << 80;
        QTest::addRow("given 2 s with action") << true << 2.0 << 0 << 8;
        // Ten ticks under the pointer take nothing off, so the full 32 follow and the sum is 42.
        QTest::addRow("hover pauses") << false << -1.0 << 10 << 42;
        QTest::addRow("zero hides on the first turn") << false << 0.0 << 0 << 0;
        QTest::addRow("negative") << true << -3.0 << 0 << 0;
    }

    void countdown()
    {
        QFETCH(bool, hasAction);
        QFETCH(double, given);
        QFETCH(int, hoveredTicks);
        QFETCH(int, ticksToHide);
        const double duration = NoticeCountdown::duration(hasAction, given == -1.0 ? std::nullopt : std::optional(given));
        NoticeCountdown countdown(duration);
        int ticks = 0;
        // The hovered ticks run first and are counted too, which shows that they lengthen the
        // stay.
        for (int i = 0; i < hoveredTicks; ++i, ++ticks)
            countdown.tick(true);
        // Finished is asked before the first tick, so a duration of zero or less ends with 0
        // ticks.
        while (!countdown.finished()) {
            countdown.tick(false);
            ++ticks;
        }
        QCOMPARE(ticks, ticksToHide);
    }

    void noticeShowsWithoutTakingFocus()
    {
        QWidget typing;
        typing.setWindowTitle(u"Typing here"_qs);
        typing.resize(300, 200);
        typing.show();
        typing.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&typing));
        // Qt may believe the window active before the window manager reports it, so both are
        // awaited before the notice is shown.
        QTRY_COMPARE(activeWindow(), typing.winId());

        Notice::show(u"Wendlow couldn’t hear anything."_qs);
        NoticeView *notice = Notice::current();
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QCOMPARE(notice->width(), 460);
        // A wrongly taken focus would show up with a delay; checking at once could miss it.
        QTest::qWait(200);
        // Asks the window manager first and then Qt, since either could see a change that the
        // other does not.
        QCOMPARE(activeWindow(), typing.winId());
        QCOMPARE(QApplication::activeWindow(), &typing);
        QCOMPARE(notice->accessibleName(), u"Wendlow couldn’t hear anything."_qs);

        // Near the top of the screen, centred.
        const QRect visible = notice->screen()->availableGeometry();
        QCOMPARE(notice->geometry().top(), visible.top() + 12);
        // Allows one pixel for the rounding of integer centres.
        QVERIFY(std::abs(notice->geometry().center().x() - visible.center().x()) <= 1);

        // Its look: the dark strip behind the white message, the glyph at the leading end.
        const QImage shot = notice->grab().toImage();
        // x = 400 and y = 4 lie near the top edge, where the sample hits the strip and not the
        // message.
        QVERIFY(near(shot.pixel(notice->width() - 60, 4), QColor(0, 0, 0), 8));
    }

    void noticeIsRecordedAsLast()
    {
        // The fourth argument is the longer explanation. It is what gets recorded, while the
        // notice shows the short reason.
        Notice::show(u"Short reason"_qs, std::nullopt, std::nullopt, u"The full explanation"_qs);
        const auto last = LastNotice::current();
        QVERIFY(last);
        QCOMPARE(last->text, u"The full explanation"_qs);
        // Both times are absolute, and a minute leaves room for a slow machine while still
        // catching an old record.
        QVERIFY(std::abs(last->date.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        Notice::show(u"Only a message"_qs);
        // Without an explanation the message itself is recorded, and it replaces the earlier
        // record.
        QCOMPARE(LastNotice::current()->text, u"Only a message"_qs);
    }

    void secondNoticeReplacesTheFirst()
    {
        Notice::show(u"First"_qs);
        // The replaced view may be deleted at any moment, so a QPointer is held: it turns null
        // then, where a plain pointer would dangle.
        QPointer<NoticeView> first = Notice::current();
        Notice::show(u"Second"_qs);
        QTRY_VERIFY(first.isNull() || !first->isVisible());
        QCOMPARE(Notice::current()->message(), u"Second"_qs);
        // The second notice has 8 s of its own, which is 32 ticks: after 31 it is still there, and
        // the next one removes it.
        for (int i = 0; i < 31; ++i)
            Notice::tick();
        QVERIFY(Notice::current());
        Notice::tick();
        QVERIFY(!Notice::current());
    }

    void actionRunsOnceAndCloses()
    {
        int runs = 0;
        Notice::show(u"Speech model missing."_qs, Notice::Action{u"Open Settings"_qs, [&] { ++runs; }});
        NoticeView *notice = Notice::current();
        QVERIFY(notice && notice->actionButton());
        QTRY_VERIFY(notice->isVisible());
        const QImage shot = notice->grab().toImage();
        const QPoint inButton = notice->actionButton()->geometry().center();
        // Sampled two pixels below the button's top edge, where the fill shows and the caption
        // does not get in the way.
        QVERIFY(near(shot.pixel(inButton.x(), notice->actionButton()->geometry().top() + 2), Brand::blue(), 10));
        QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(!Notice::current());

        Notice::show(u"Again"_qs, Notice::Action{u"Fix"_qs, [&] { ++runs; }});
        QTest::mouseClick(Notice::current()->closeButton(), Qt::LeftButton);
        // Still 1: the close button dismisses the notice without running its action.
        QCOMPARE(runs, 1);
        QVERIFY(!Notice::current());
    }

    void zeroDurationHidesAtOnceButNotALaterNotice()
    {
        // A notice with no time still appears and goes on the first tick, not inside show().
        Notice::show(u"Gone at once"_qs, std::nullopt, 0.0);
        Notice::tick();
        QVERIFY(!Notice::current());
        // The second show comes before any tick, so the expired time of the first notice must not
        // be charged to the one that replaced it.
        Notice::show(u"Gone later"_qs, std::nullopt, 0.0);
        Notice::show(u"Stays"_qs);
        Notice::tick();
        QVERIFY(Notice::current());
        QCOMPARE(Notice::current()->message(), u"Stays"_qs);
    }

    void longMessageWrapsAndActionStaysOnOneLine()
    {
        // 480 characters, far more than one line of a notice 460 wide can hold.
        const QString message = u"Wendlow "_qs.repeated(60);
        Notice::show(message, Notice::Action{u"Open Settings"_qs, [] {}});
        NoticeView *notice = Notice::current();
        QCOMPARE(notice->width(), 460);
        QVERIFY(notice->height() > 60);
        const QPushButton *button = notice->actionButton();
        // One line of text plus 10 for the padding; a wrapped caption would make the button
        // taller.
        QCOMPARE(button->height(), QFontMetrics(button->font()).height() + 10);
        QVERIFY(button->width() >= QFontMetrics(button->font()).horizontalAdvance(u"Open Settings"_qs));
    }

    void indicatorTitles_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        using S = IndicatorModel::State;
        QTest::addRow("starting") << int(S::starting) << QString() << u"Tiko is getting the mic ready"_qs;
        QTest::addRow("listening with a name") << int(S::listening) << u"USB Mic"_qs << u"Tiko is listening (USB Mic)"_qs;
        // An empty name and a missing one both leave out the brackets; they are separate rows
        // because they reach the model differently.
        QTest::addRow("listening, empty name") << int(S::listening) << u""_qs << u"Tiko is listening"_qs;
        QTest::addRow("listening, no name") << int(S::listening) << QString() << u"Tiko is listening"_qs;
        QTest::addRow("typing ignores the name") << int(S::typing) << u"USB Mic"_qs << u"Tiko is writing it down"_qs;
        QTest::addRow("cleanup") << int(S::cleanup) << QString() << u"Tiko is cleaning up your text"_qs;
    }

    void indicatorTitles()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // Only the null string becomes "no name"; the empty one is passed on as a name.
        const std::optional<QString> micName = name.isNull() ? std::nullopt : std::optional<QString>(name);
        QCOMPARE(IndicatorModel::title(IndicatorModel::State(state), micName), title);
    }

    // The heights fit 3 + 15 × min(1, 1.6 × √level). For 0.0244140625 the root is 0.15625, times
    // 1.6 gives 0.25, and the bar is 6.75 high.
    void meterBars_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<double>("height");
        QTest::addRow("silence") << 0.0f << 3.0;
        QTest::addRow("full at 1/1.6²") << 0.390625f << 18.0;
        QTest::addRow("above full") << 0.9f << 18.0;
        QTest::addRow("a quarter of full") << 0.0244140625f << 3.0 + 15.0 * 0.25;
        // A level that is not a number must draw the resting bar; left alone it would spread into
        // the height.
        QTest::addRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 3.0;
    }

    void meterBars()
    {
        QFETCH(float, level);
        QFETCH(double, height);
        QCOMPARE(IndicatorView::barHeight(IndicatorModel::barValue(level)), height);
    }

    void meterSlidesNewestLast()
    {
        IndicatorModel model;
        // 20 levels go into 18 places, so the two oldest drop out and the single loud one ends up
        // last.
        for (int i = 0; i < 20; ++i)
            model.addLevel(i == 19 ? 1.0f : 0.0f);
        QCOMPARE(model.levels().size(), 18);
        QCOMPARE(model.levels().last(), 1.0f);
        model.addLevel(0.0f);
        // One more level moves the loud one a place to the left.
        QCOMPARE(model.levels().at(16), 1.0f);
    }

    void modelNotifiesOnlyOnChange()
    {
        IndicatorModel model;
        QSignalSpy spy(&model, &IndicatorModel::changed);
        // These three calls repeat what a new model already holds: listening, no name, flat
        // levels. None of them may cause a repaint.
        model.setState(IndicatorModel::State::listening);
        model.setMicName(std::nullopt);
        model.resetLevels();
        QCOMPARE(spy.count(), 0);
        model.setState(IndicatorModel::State::typing);
        QCOMPARE(spy.count(), 1);
    }

    void pillSizeFitsTheTitles()
    {
        const QSize size = IndicatorView::pillSize();
        QCOMPARE(size.height(), 64);
        QVERIFY(size.width() >= 236);
        const QFontMetricsF metrics(Brand::Font::bodySemibold());
        // The title needs 88 beside its own text, so a wider font has to widen the pill as well.
        QVERIFY(size.width() >= metrics.horizontalAdvance(u"Tiko is cleaning up your text"_qs) + 88);
    }

    // Each dot is lit for 0.3 s: 0.61 is in the third step, and 0.91 is in the fourth, which wraps
    // to dot 0. The times lie just past the borders so that rounding cannot decide the result.
    void workingDots_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("lit");
        QTest::addRow("first step") << 0.0 << false << 0;
        QTest::addRow("second") << 0.31 << false << 1;
        QTest::addRow("third") << 0.61 << false << 2;
        QTest::addRow("wraps") << 0.91 << false << 0;
        QTest::addRow("reduce motion keeps the middle") << 0.61 << true << 1;
    }

    void workingDots()
    {
        QFETCH(double, seconds);
        QFETCH(bool, reduceMotion);
        QFETCH(int, lit);
        QCOMPARE(IndicatorView::litDot(seconds, reduceMotion), lit);
    }

    void pillLooksAsDrawn_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("meter");
        using S = IndicatorModel::State;
        QTest::addRow("starting") << int(S::starting) << true;
        QTest::addRow("listening") << int(S::listening) << true;
        QTest::addRow("typing") << int(S::typing) << false;
        QTest::addRow("cleanup") << int(S::cleanup) << false;
    }

    void pillLooksAsDrawn()
    {
        QFETCH(int, state);
        QFETCH(bool, meter);
        IndicatorModel model;
        // The state is set before the level so that the picture shows a listening meter.
        model.setState(IndicatorModel::State(state));
        if (IndicatorModel::State(state) == IndicatorModel::State::listening)
            model.addLevel(1.0f);
        IndicatorView view(&model);
        const QImage shot = view.grab().toImage();
        const QRect pill = view.pillRect();
        QCOMPARE(view.size(), IndicatorView::pillSize() + QSize(28, 28));
        // Inside: near-black; on the border: light.
        QVERIFY(near(shot.pixel(pill.left() + 8, pill.bottom() - 4), QColor(0, 0, 0), 24));
        QVERIFY(qRed(shot.pixel(pill.center().x(), pill.top())) > 150);
        // The glow in the margin carries the state's colour.
        const QRgb glow = shot.pixel(pill.center().x(), pill.top() - 3);
        // Three pixels above the pill lies in the margin, so anything visible there must be the
        // glow.
        QVERIFY(qAlpha(glow) > 20);
        // The meter's newest bar is orange while listening; the middle dot is orange otherwise.
        const QFontMetricsF metrics(Brand::Font::bodySemibold());
        // The block is the title, a gap of 7 and a meter 18 high, which makes the 25, centred in
        // the pill. With a title 17 high in a pill of 64 it starts 11 down and the meter 35 down;
        // adding 9 below reaches the meter's middle.
        const double top = pill.top() + (pill.height() - (metrics.height() + 25)) / 2;
        const double meterTop = top + metrics.height() + 7;
        // Bars stand 6 apart after an inset of 16, so 17 × 6 is the start of the 18th and newest
        // bar, and 1.5 goes into it. Level 1.0 makes it full height.
        if (meter && IndicatorModel::State(state) == IndicatorModel::State::listening)
            QVERIFY(near(pixelAt(shot, pill.left() + 16 + 17 * 6 + 1.5, meterTop + 9), Brand::orange(), 20));
        // The middle dot is the lit one because initTestCase turned reduced motion on; with motion
        // the result would depend on the time of the grab.
        if (!meter)
            QVERIFY(near(pixelAt(shot, pill.left() + 16 + 11 + 3, meterTop + 9), Brand::orange(), 20));
    }
};

WENDLOW_TEST_MAIN_WITH(TestStatusSurfaces, QApplication)
#include "tst_StatusSurfaces.moc"
