#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppDelegate;

// A window brought into one of its states: what scripts/screenshots pictures and the layout
// audit checks. It holds what the state needs (a stand-in session, a temporary folder, a
// window of its own) until it is dropped, and then puts back what it changed.
struct ShownState
{
    // What the picture takes in besides the subject, where the subject alone would look the same
    // in another state: nothing; the window behind it (the second window), in front of which a
    // sheet stands; or the screen around it, at its place there.
    enum class Frame { alone, overItsWindow, onTheScreen };

    // The top-level windows on screen in this state; the first is the one pictured and checked,
    // the others (a sheet's parent, say) are only checked for their place on screen.
    QList<QPointer<QWidget>> windows;
    // The part of the first window the state is about (a section of a long page, scrolled into
    // view): pictured alone, and the only part whose contents are checked.
    QPointer<QWidget> part;
    // A sheet that must stand in front of the first window and have the focus.
    QPointer<QWidget> sheet;
    Frame frame = Frame::alone;
    // On the screen: the text box's caret the subject stands beside, in screen coordinates,
    // drawn as a text box.
    std::optional<QRect> caret;
    // Run again after each change of appearance (to reopen a menu, say).
    std::function<void()> again;
    // Released when the state is done with: its destructors and clean-ups run then.
    std::vector<std::shared_ptr<void>> held;

    ShownState() = default;
    ShownState(ShownState &&) = default;
    ShownState &operator=(ShownState &&) = default;
    // What it holds is released in the reverse order it was taken.
    ~ShownState();

    QWidget *window() const { return windows.isEmpty() ? nullptr : windows.first().data(); }
    // What is pictured and checked: the part when there is one, else the first window.
    QWidget *subject() const { return part ? part.data() : window(); }
    // Takes over the windows and the held objects of a state built by another step.
    void adopt(ShownState &&other);
    // Keeps `object` alive with the state.
    template <typename T> T &hold(std::shared_ptr<T> object)
    {
        held.push_back(object);
        return *object;
    }
    // Runs `undo` when the state is dropped.
    void onDone(std::function<void()> undo);
};

// One state of one window: a readable name ("main-home", "setup-speech-model-failed",
// "floating-button-transcribing"), whether the user can resize that window, and the steps that
// bring it about through the classes' public calls. `show` returns nothing to look at when the
// state cannot be shown on this desktop.
struct WindowState
{
    QString name;
    bool resizable = false;
    std::function<ShownState(AppDelegate &)> show;
    // False for a window that keeps the desktop's standard look whatever the appearance
    // setting: it is pictured and checked once, as NAME.png.
    bool followsAppearance = true;
};

namespace WindowStates {

// Every state, in the order the pictures are taken.
QList<WindowState> all();

// The picture of a state as scripts/screenshots writes it: the subject, framed as the state says.
QImage picture(const ShownState &state);

// Sends the posted layout requests until a round delivers none, then lets the other posted
// events run.
void settleLayouts();
// Lets events run until `condition` holds or `timeoutMs` passes; returns the condition.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
// Waits until `window` is shown by the window manager and laid out.
bool waitShown(QWidget *window);

} // namespace WindowStates
