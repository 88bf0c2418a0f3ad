/*
 * Describes the indicator and notice states as recipes: building the list shows nothing, and a
 * surface appears only when a state's show function runs. That function puts the surface up, waits
 * for it to be exposed and returns its window. The indicator states share one defaults key and one
 * panel, so each must be dropped before the next is shown, or its clean-up would hide the newer
 * one.
 */
#include "AreaStates.h"

#include "InsertKit/TypingSpot.h"
#include "Session/DictationNotices.h"
#include "Session/DictationSession.h"
#include "Store/Defaults.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/IndicatorView.h"
#include "Surfaces/Notice.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtConcurrent/QtConcurrentRun>

namespace {

WindowState notice(const char *name, std::function<void()> show)
{
    return {QLatin1String(name), false, [show](AppDelegate &) {
                Notice::setManualTicks(true);
                show();
                ShownState state;
                // Read only after show() has put the notice up. A timeout is not reported: the
                // window is returned either way.
                WindowStates::waitShown(Notice::current());
                state.windows = {Notice::current()};
                return state;
            }};
}

// The recording indicator in a step, next to a text box in the middle of the screen or at the
// bottom of it, pictured at its place on the screen; while listening, its meter shows a voice.
WindowState indicator(const char *name, Indicator::State step, Indicator::Position position)
{
    return {QStringLiteral("indicator-") + QLatin1String(name), false, [step, position](AppDelegate &) {
                ShownState state;
                const QString key = QString::fromLatin1(Indicator::positionKey);
                // Stored before the indicator is shown. The clean-up below removes the key, and
                // any value it had earlier comes back through the defaults snapshot that
                // WindowStates::all() wraps around each state.
                Defaults::shared().setString(key, Indicator::PositionChoice::rawValue(position));
                const QRect screen = QGuiApplication::primaryScreen()->geometry();
                // On a 1920 by 1080 screen at the origin the centre is (959, 539), so the caret
                // stands at (859, 539), 2 wide and 18 high.
                const QRect caret(screen.center().x() - 100, screen.center().y(), 2, 18);
                // The spot is worked out on a pool thread and arrives as a future, so the caret is
                // captured by value.
                Indicator::show(step, QStringLiteral("Built-in Microphone"), [caret] {
                    return QtConcurrent::run([caret = QRectF(caret)] {
                        return std::optional(TypingSpot{TypingSpot::flipped(caret, TypingSpot::primaryHeight())});
                    });
                });
                // Sent in every step, not just while listening.
                for (const float level : {0.2f, 0.7f, 0.4f, 0.9f, 0.5f, 0.8f, 0.3f, 0.6f})
                    Indicator::level(level);
                state.onDone([key] {
                    Indicator::hide();
                    Defaults::shared().remove(key);
                });
                // The spot arrives later, through the event loop; a picture taken before then
                // could miss the panel's final place.
                if (position == Indicator::Position::nearTyping)
                    WindowStates::waitFor([] { return Indicator::anchoredSpot().has_value(); });
                WindowStates::waitShown(Indicator::panel());
                // The glow turns from the previous step's colour to this step's, and the meter rises to
                // its levels: the state is there once both have arrived.
                if (auto *view = Indicator::panel()->findChild<IndicatorView *>())
                    WindowStates::waitFor([view] { return !view->isAnimating(); });
                state.windows = {Indicator::panel()};
                state.frame = ShownState::Frame::onTheScreen;
                // The text box is drawn only when a caret is set, so the bottom state shows the
                // panel over a plain background.
                if (position == Indicator::Position::nearTyping)
                    state.caret = caret;
                return state;
            }};
}

} // namespace

QList<WindowState> surfacesStates()
{
    using State = Indicator::State;
    using Position = Indicator::Position;
    // The list order is the picture order. "starting" becomes indicator-starting-light.png and
    // indicator-starting-dark.png.
    return {
        indicator("starting", State::starting, Position::nearTyping),
        indicator("listening", State::listening, Position::nearTyping),
        indicator("typing", State::typing, Position::nearTyping),
        indicator("cleanup", State::cleanup, Position::nearTyping),
        indicator("bottom", State::listening, Position::bottom),
        notice("notice",
               [] { Notice::show(QStringLiteral("Wendlow didn’t hear any words. Check your microphone and try again.")); }),
        notice("notice-action",
               [] {
                   Notice::show(QStringLiteral("Wendlow couldn’t turn that into text. It’s kept in History."),
                                Notice::Action{QStringLiteral("Try Again"), [] {}});
               }),
        notice("notice-not-kept",
               [] {
                   Notice::show(QStringLiteral("Your text is on the clipboard. Click in a text box and press Ctrl+V "
                                               "to paste. ")
                                + DictationNotices::historyNotSavedText(WriteFailure::diskFull));
               }),
    };
}
