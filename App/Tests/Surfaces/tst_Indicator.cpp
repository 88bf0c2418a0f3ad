/*
 * Drives the indicator through its static show, level and hide calls and checks where the pill
 * lands, what its model holds and that it leaves the focus alone. The tests share one panel, one
 * model and one stored position, so those that depend on a position set it before they show
 * anything, and each one that shows the panel hides it again at its end. Most spots come from
 * futures that are already finished; the last test takes a real caret from another program.
 * Placement is worked out with the y axis pointing up and compared after turning it back into Qt's
 * downward axis.
 */
#include "DesktopTest.h"
#include "InsertKit/IndicatorPlacement.h"
#include "InsertKit/TypingSpot.h"
#include "Store/Defaults.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/IndicatorView.h"
#include "Surfaces/PointerScreen.h"
#include "Surfaces/ReduceMotion.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QPromise>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace {

// Stands in for a caret lookup with an answer that is already there. An empty optional plays the
// case where no typing spot is found.
QFuture<std::optional<TypingSpot>> ready(std::optional<TypingSpot> spot)
{
    QPromise<std::optional<TypingSpot>> promise;
    // The order matters: a QPromise destroyed before finish() cancels its future, and a result has
    // to be added between start() and finish().
    promise.start();
    promise.addResult(spot);
    promise.finish();
    return promise.future();
}

// The pill's rectangle on screen (the panel less its transparent margin), in Qt coordinates.
QRect pillOnScreen()
{
    // The panel is null until the first show, so this may be called only after one.
    const QWidget *panel = Indicator::panel();
    return QRect(panel->pos() + QPoint(IndicatorView::margin, IndicatorView::margin), Indicator::pillSize());
}

// The screen's usable area with y growing upwards, as the typing spots have it. In such a
// rectangle top() is the smallest y and so the lower edge on screen.
QRectF visibleYUp(const QScreen *screen)
{
    return TypingSpot::flipped(QRectF(screen->availableGeometry()), TypingSpot::primaryHeight());
}

// Null removes the key, which tests the default; an empty string would store a value instead.
void setPosition(const char *value)
{
    if (value)
        Defaults::shared().setString(QString::fromLatin1(Indicator::positionKey), QString::fromLatin1(value));
    else
        Defaults::shared().remove(QString::fromLatin1(Indicator::positionKey));
}

} // namespace

// Qt Test runs the slots in the order they are declared, in one process, so the panel and the
// stored position carry over from one test to the next.
class TestIndicator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ReduceMotion::setForTesting(true);
    }

    // Has to stay the first test that touches the indicator: later ones create the panel, and
    // hiding only makes it invisible.
    void hideBeforeAnyShowDoesNothing()
    {
        Indicator::hide();
        QVERIFY(!Indicator::panel());
    }

    void storedPosition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("bottom");
        // A null string marks the row that stores nothing at all.
        QTest::addRow("unset") << QString() << false;
        QTest::addRow("bottom") << u"bottom"_qs << true;
        // The match is exact, so a different case counts as any other unknown value and does not
        // select the bottom.
        QTest::addRow("other case") << u"Bottom"_qs << false;
        QTest::addRow("near typing") << u"nearTyping"_qs << false;
    }

    void storedPosition()
    {
        QFETCH(QString, stored);
        QFETCH(bool, bottom);
        // isNull() rather than isEmpty(), because only the null row means "no stored value".
        if (stored.isNull())
            setPosition(nullptr);
        else
            setPosition(stored.toLatin1().constData());
        QCOMPARE(Indicator::PositionChoice::current() == Indicator::Position::bottom, bottom);
    }

    void bottomPositionFollowsThePointerScreen()
    {
        setPosition("bottom");
        Indicator::show(Indicator::State::starting);
        QWidget *panel = Indicator::panel();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(Indicator::isFollowing());
        QVERIFY(!Indicator::anchoredSpot());
        // Read after the show, so the pointer has to stay on one screen in between.
        const QScreen *screen = PointerScreen::current();
        const QRect visible = screen->availableGeometry();
        const QRect pill = pillOnScreen();
        // QRect::bottom() is the last row inside, so 1 is added for the real edge. With a usable
        // area 1080 high starting at 0, the pill's lower edge lies at 1032.
        QCOMPARE(pill.bottom() + 1, visible.bottom() + 1 - 48);
        // Integer centres round, so an odd width may put them one pixel apart.
        QVERIFY(std::abs(pill.center().x() - visible.center().x()) <= 1);
        // The extra 28 in each direction is the transparent margin on both sides of the pill.
        QCOMPARE(panel->size(), Indicator::pillSize() + QSize(28, 28));
        // It never takes focus and lets the pointer through.
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
        Indicator::hide();
        QVERIFY(!panel->isVisible());
        QVERIFY(!Indicator::isFollowing());
    }

    void levelsCountOnlyWhileListening()
    {
        setPosition("bottom");
        Indicator::show(Indicator::State::starting);
        Indicator::level(1.0f);
        // The level sent while starting was dropped: all 18 bars are still flat.
        QCOMPARE(Indicator::model().levels(), QList<float>(18, 0.0f));
        Indicator::show(Indicator::State::listening, u"USB Mic"_qs);
        QCOMPARE(Indicator::model().title(), u"Tiko is listening (USB Mic)"_qs);
        Indicator::level(1.0f);
        QCOMPARE(Indicator::model().levels().last(), 1.0f);
        Indicator::show(Indicator::State::typing);
        Indicator::level(1.0f);
        // A level that counted would slide the meter by one and move the earlier 1.0 from the last
        // place to index 16. Zero there shows that the call was ignored.
        QCOMPARE(Indicator::model().levels().at(16), 0.0f);
        // Listening again starts from a flat meter.
        Indicator::show(Indicator::State::listening, std::nullopt);
        QCOMPARE(Indicator::model().levels(), QList<float>(18, 0.0f));
        // Without a name the title drops the "USB Mic" of the earlier listening step.
        QCOMPARE(Indicator::model().title(), u"Tiko is listening"_qs);
        Indicator::hide();
    }

    void anchorsToTheSpotAndKeepsIt()
    {
        setPosition(nullptr);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRectF visible = visibleYUp(screen);
        const TypingSpot first{QRectF(visible.left() + 300, visible.top() + 400, 2, 18), TypingSpot::Kind::caret};
        // Differs from the first spot in both directions, so an indicator that anchored again
        // would visibly move.
        const TypingSpot moved{QRectF(visible.left() + 700, visible.top() + 200, 2, 18), TypingSpot::Kind::caret};
        const auto atFirst = [&] { return ready(first); };
        const auto atMoved = [&] { return ready(moved); };
        Indicator::show(Indicator::State::starting, std::nullopt, atFirst);
        // The spot arrives through a future, so the anchor may be set only after show() has
        // returned.
        QTRY_VERIFY(Indicator::anchoredSpot().has_value());
        QVERIFY(!Indicator::isFollowing());
        // The expected place comes from the same placement functions, so this checks that the
        // indicator uses the spot, the pill size and the screen; it does not check the placement
        // rule itself.
        const QPointF origin = IndicatorPlacement::origin(first, QSizeF(Indicator::pillSize()), visible);
        const QPointF expected = IndicatorPlacement::qtTopLeft(origin, QSizeF(Indicator::pillSize()), TypingSpot::primaryHeight());
        QCOMPARE(pillOnScreen().topLeft(), expected.toPoint());

        // While shown, later steps keep the first spot even when the caret moved.
        Indicator::show(Indicator::State::listening, std::nullopt, atMoved);
        Indicator::show(Indicator::State::typing, std::nullopt, atMoved);
        QCOMPARE(*Indicator::anchoredSpot(), first);
        QCOMPARE(pillOnScreen().topLeft(), expected.toPoint());

        // After hiding, the next show looks for the spot again.
        Indicator::hide();
        Indicator::show(Indicator::State::starting, std::nullopt, atMoved);
        // While there is no spot yet, value_or gives the first one, which differs from the
        // expected one, so the wait goes on instead of reading an empty optional.
        QTRY_COMPARE(Indicator::anchoredSpot().value_or(first), moved);
        Indicator::hide();

        // No spot: the pill follows the pointer's screen.
        Indicator::show(Indicator::State::starting, std::nullopt, [] { return ready(std::nullopt); });
        QTRY_VERIFY(Indicator::isFollowing());
        QVERIFY(!Indicator::anchoredSpot());
        Indicator::hide();
    }

    void placedNextToTheCaretOfARealTextField()
    {
        // Needs a desktop with a second program and a window that can come to the front; elsewhere
        // the test is skipped, not failed.
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        setPosition(nullptr);
        TargetProgram target(TargetProgram::Kind::qt, u"Indicator target"_qs);
        QVERIFY(target.start());
        QVERIFY(target.set("line", u"Dear Tovi"_qs));
        QVERIFY(target.focus("line"));
        QVERIFY(DesktopTest::bringToFront(target));
        // Focus events reach the tracker asynchronously: wait until it sees the caret.
        QVERIFY(DesktopTest::waitUntil([] {
            // Each turn starts a fresh lookup with a limit of its own, 2000 within the 15000 for
            // the whole wait. The result is read only after waitFor succeeds, since result()
            // blocks on an unfinished future.
            const auto spot = TypingSpot::current();
            return DesktopTest::waitFor(spot, 2000) && spot.result().has_value()
                && spot.result()->kind == TypingSpot::Kind::caret;
        }, 15000));

        // No lookup is passed here, so the indicator finds the caret by its own default way.
        Indicator::show(Indicator::State::starting);
        QTRY_VERIFY_WITH_TIMEOUT(Indicator::anchoredSpot().has_value(), 10000);
        const TypingSpot spot = *Indicator::anchoredSpot();
        QCOMPARE(spot.kind, TypingSpot::Kind::caret);
        // The pill's top edge is 10 points under the caret (or above it, near the bottom).
        const QRectF caret = TypingSpot::flipped(spot.rect, TypingSpot::primaryHeight());
        const QRect pill = pillOnScreen();
        // For a caret from 300 to 318 the pill starts at 328 when below, or its lower edge is at
        // 290 when above. The caret is a QRectF, whose bottom() is already the real edge, so only
        // the pill's bottom needs the added 1.
        const bool below = std::abs(pill.top() - (caret.bottom() + IndicatorPlacement::gap)) <= 1;
        const bool above = std::abs(pill.bottom() + 1 - (caret.top() - IndicatorPlacement::gap)) <= 1;
        QVERIFY2(below || above, qPrintable(u"pill %1,%2 caret %3,%4"_qs.arg(pill.top()).arg(pill.bottom())
                                                .arg(caret.top()).arg(caret.bottom())));
        // The target keeps the focus: showing the indicator activated nothing.
        QTest::qWait(200);
        // Activation reaches the window manager with a delay, so without the wait before it this
        // check could pass too early.
        QCOMPARE(DesktopTest::frontmostProcess(), target.processId());
        Indicator::hide();
    }
};

WENDLOW_TEST_MAIN_WITH(TestIndicator, QApplication)
#include "tst_Indicator.moc"
