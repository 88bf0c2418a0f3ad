/*
 * Shows one notice at a time and takes it away when its countdown ends, its action runs or the
 * view's close callback is called. show() ends the previous notice, builds the new panel and
 * starts a fresh countdown, which the timer moves on through turn(), or tick() when manual ticks
 * are set. Those three ways out go through hideSeen(), which calls the callback left by whenSeen()
 * and then hides the panel.
 */
#include "Surfaces/Notice.h"

#include "Surfaces/Announcement.h"
#include "Surfaces/LastNotice.h"
#include "Surfaces/NoticeCountdown.h"
#include "Surfaces/PointerScreen.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <utility>

namespace Notice {

namespace {

struct State
{
    QPointer<NoticeView> panel;
    std::unique_ptr<NoticeCountdown> countdown;
    QTimer timer;
    bool manualTicks = false;
    std::function<void()> seen; // for the notice shown now
};

State &state()
{
    static State *s = [] {
        auto *created = new State;
        created->timer.setInterval(int(NoticeCountdown::step * 1000));
        created->timer.setTimerType(Qt::PreciseTimer);
        return created;
    }();
    return *s;
}

void hidePanel()
{
    State &s = state();
    if (s.panel) {
        s.panel->hide();
        // Deleted later because this can run from a callback of the panel itself, which must
        // outlive that call.
        s.panel->deleteLater();
    }
    s.panel = nullptr;
}

void cancelCountdown()
{
    State &s = state();
    s.timer.stop();
    // show() connects the timer each time, so an old connection left in place would make each
    // timeout count twice.
    s.timer.disconnect();
    s.countdown.reset();
}

// The notice shown now goes after the user saw it.
void hideSeen()
{
    // Emptied before it is called, so the callback runs once at most.
    if (const std::function<void()> seen = std::exchange(state().seen, nullptr))
        seen();
    hidePanel();
}

// One turn of the countdown: finished → hide; else count a step unless hovered.
void turn()
{
    State &s = state();
    if (!s.countdown)
        return;
    if (s.countdown->finished()) {
        cancelCountdown();
        hideSeen();
        return;
    }
    s.countdown->tick(s.panel && s.panel->isHovered());
    if (s.countdown->finished()) {
        cancelCountdown();
        hideSeen();
    }
}

void place(NoticeView *panel)
{
    QScreen *screen = PointerScreen::current();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    // The 24 is the 12 kept free above the panel and as much below: 1040 of visible height leaves
    // 1016.
    panel->fitTo(visible.height() - 24);
    panel->move(visible.left() + (visible.width() - panel->width()) / 2, visible.top() + 12);
}

} // namespace

void show(const QString &message, std::optional<Action> action, std::optional<double> seconds,
          std::optional<QString> supportText)
{
    State &s = state();
    const double duration = NoticeCountdown::duration(action.has_value(), seconds);
    LastNotice::record(supportText.value_or(message));

    cancelCountdown();
    // Dropped without a call: a notice replaced by another does not count as seen.
    s.seen = nullptr;
    hidePanel();

    if (action) {
        // Copied first, since the wrapper takes its place in the same field. The notice's own work
        // runs before the panel goes.
        auto run = action->run;
        action->run = [run] {
            if (run)
                run();
            hideSeen();
        };
    }
    auto *panel = new NoticeView(message, std::move(action), [] { hideSeen(); });
    place(panel);
    panel->show();
    panel->raise();
    s.panel = panel;
    Announcement::announceWith(panel, message);

    s.countdown = std::make_unique<NoticeCountdown>(duration);
    QObject::connect(&s.timer, &QTimer::timeout, &s.timer, turn);
    if (!s.manualTicks) {
        // The first turn comes at once, so a duration of zero or less hides before any step.
        if (s.countdown->finished())
            QTimer::singleShot(0, &s.timer, [countdown = s.countdown.get()] {
                // Another notice may have replaced this one before the queued call runs; its
                // countdown must not be turned early.
                if (state().countdown.get() == countdown)
                    turn();
            });
        s.timer.start();
    }
}

void whenSeen(std::function<void()> seen)
{
    // Must follow show(), which clears the callback; with no notice up, the function given is
    // ignored.
    if (state().panel)
        state().seen = std::move(seen);
}

NoticeView *current()
{
    return state().panel;
}

void setManualTicks(bool manual)
{
    State &s = state();
    s.manualTicks = manual;
    // Turning manual ticks off again does not restart the timer; the next show() does.
    if (manual)
        s.timer.stop();
}

void tick()
{
    turn();
}

} // namespace Notice
