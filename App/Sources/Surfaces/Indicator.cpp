/*
 * Runs the indicator's one window and its model, both held in a single process-wide state. show()
 * sets the model first, then places the panel, shows it and, when it was hidden, asks for a typing
 * spot. Until a spot arrives a timer places the pill again every 200 ms, so it goes along when the
 * pointer changes screens; once a spot is set the timer stops. hide() keeps the panel for the next
 * showing but drops the spot and any reading still under way.
 */
#include "Surfaces/Indicator.h"

#include "InsertKit/IndicatorPlacement.h"
#include "InsertKit/TypingSpot.h"
#include "Store/Defaults.h"
#include "Surfaces/FloatingPanel.h"
#include "Surfaces/IndicatorView.h"
#include "Surfaces/PointerScreen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace Indicator {

namespace {

class Panel : public QWidget
{
public:
    explicit Panel(IndicatorModel *model)
    {
        FloatingPanel::configure(this, true);
        setAccessibleName(QString());
        auto *view = new IndicatorView(model, this);
        setFixedSize(view->size());
        FloatingPanel::applyShape(this, IndicatorView::pillShape(QRectF(view->pillRect())));
    }
};

struct Shared
{
    IndicatorModel model;
    QPointer<Panel> panel;
    std::optional<TypingSpot> spot;
    QTimer follow;
    quint64 showing = 0; // counts the showings from hidden, so a late spot reading can tell it is stale
};

Shared &state()
{
    // Made on first use and never deleted, so the timer and the model are not destroyed during
    // static teardown, after the application object has gone.
    static Shared *s = [] {
        auto *created = new Shared;
        created->follow.setInterval(200);
        return created;
    }();
    return *s;
}

// The screens' visible frames in the y-up window-screen space of the placement rules.
QRectF visibleFrame(const QScreen *screen)
{
    return TypingSpot::flipped(QRectF(screen->availableGeometry()), TypingSpot::primaryHeight());
}

// Takes the pill's origin in y-up space. The window is larger than the pill by the margin of 14 on
// each side, so a pill at (500, 900) in Qt's coordinates puts the window at (486, 886).
void moveTo(Panel *panel, const QPointF &pillOrigin)
{
    const QSizeF size(pillSize());
    const QPointF topLeft = IndicatorPlacement::qtTopLeft(pillOrigin, size, TypingSpot::primaryHeight());
    const QPoint target = (topLeft - QPointF(IndicatorView::margin, IndicatorView::margin)).toPoint();
    if (panel->pos() != target)
        panel->move(target);
}

void place(Panel *panel)
{
    Shared &s = state();
    const QSizeF size(pillSize());
    if (s.spot) {
        const auto screens = QGuiApplication::screens();
        for (const QScreen *screen : screens) {
            const QRectF frame = TypingSpot::flipped(QRectF(screen->geometry()), TypingSpot::primaryHeight());
            // The frame grows by one on each side so that a spot on the very edge still counts: on
            // a screen from 0 to 1920, a rectangle starting at x = 1920 meets the grown edge at
            // 1921.
            if (frame.adjusted(-1, -1, 1, 1).intersects(s.spot->rect)) {
                moveTo(panel, IndicatorPlacement::origin(*s.spot, size, visibleFrame(screen)));
                return;
            }
        }
    }
    const QScreen *screen = PointerScreen::current();
    if (!screen)
        return;
    moveTo(panel, IndicatorPlacement::bottomCenter(size, visibleFrame(screen)));
}

void startFollowing()
{
    Shared &s = state();
    if (s.follow.isActive())
        return;
    // Stopping the timer leaves its connection in place, so the old one goes first; otherwise each
    // restart would add another place() per tick.
    s.follow.disconnect();
    QObject::connect(&s.follow, &QTimer::timeout, &s.follow, [] {
        if (state().panel)
            place(state().panel);
    });
    s.follow.start();
}

// The spot arrives asynchronously: the pill shows at once at the bottom, then moves next to
// the caret when the reading brings one.
void lookForSpot(const SpotSource &source)
{
    Shared &s = state();
    // The number is captured now and compared when the reading arrives. The timer serves as the
    // continuation's context, so the result is handled on the timer's thread.
    const quint64 showing = s.showing;
    (source ? source() : TypingSpot::current()).then(&s.follow, [showing](const std::optional<TypingSpot> &spot) {
        Shared &s = state();
        if (s.showing != showing || !s.panel || !s.panel->isVisible() || !spot)
            return;
        s.spot = spot;
        s.follow.stop();
        place(s.panel);
    });
}

} // namespace

namespace PositionChoice {

Position current()
{
    const auto raw = Defaults::shared().string(QString::fromLatin1(positionKey));
    return raw == QStringLiteral("bottom") ? Position::bottom : Position::nearTyping;
}

QString rawValue(Position position)
{
    return position == Position::bottom ? QStringLiteral("bottom") : QStringLiteral("nearTyping");
}

} // namespace PositionChoice

QSize pillSize()
{
    return IndicatorView::pillSize();
}

IndicatorModel &model()
{
    return state().model;
}

void show(State newState, const std::optional<QString> &microphone, const SpotSource &spot)
{
    auto &s = state();
    // Taken before anything is shown, since the steps below depend on whether this call brings the
    // pill up from hidden.
    const bool wasVisible = s.panel && s.panel->isVisible();
    s.model.setState(newState);
    if (newState == State::starting) {
        s.model.resetLevels();
    } else if (newState == State::listening) {
        s.model.setMicName(microphone);
        s.model.resetLevels();
    }
    if (!s.panel)
        s.panel = new Panel(&s.model);
    // A repeated show() while the pill is up keeps its spot; from hidden, the old spot must go
    // before place() can use it.
    if (!wasVisible) {
        ++s.showing;
        s.spot.reset();
    }
    place(s.panel);
    s.panel->show();
    s.panel->raise();
    if (!wasVisible && PositionChoice::current() == Position::nearTyping)
        lookForSpot(spot);
    if (!s.spot)
        startFollowing();
}

void level(float value)
{
    auto &s = state();
    if (s.model.state() != State::listening)
        return;
    s.model.addLevel(value);
}

void hide()
{
    auto &s = state();
    s.follow.stop();
    s.spot.reset();
    // Also counts on here, so a reading begun in showing 1 finds 2 after hiding and 3 after the
    // next show(), and is dropped.
    ++s.showing;
    if (s.panel)
        s.panel->hide();
}

QWidget *panel()
{
    return state().panel;
}

std::optional<TypingSpot> anchoredSpot()
{
    return state().spot;
}

bool isFollowing()
{
    return state().follow.isActive();
}

} // namespace Indicator
