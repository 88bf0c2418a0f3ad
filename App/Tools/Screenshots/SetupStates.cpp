/*
 * Describes the setup windows as a list of named states, each with a function that builds its
 * window on demand. The helpers build on one another: setupAt opens the setup view at a given
 * step, and the permission, download and microphone helpers prepare what it needs and adopt its
 * result. Whatever a window refers to is held by the returned ShownState, since the helper's own
 * locals are gone by the time the window is used. Changes to stored settings are undone through
 * onDone. Waiting is done on conditions, such as a reading that has arrived or a download that has
 * got far enough, before a state is returned.
 */
#include "AreaStates.h"

#include "HotkeyKit/HotkeyController.h"
#include "IdleDictation.h"
#include "LoopbackLibrary.h"
#include "Services/Permissions.h"
#include "Session/DictationSession.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/ModelProgress.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupView.h"
#include "Setup/SetupWindow.h"
#include "Setup/SpeechModelStep.h"
#include "Setup/WelcomeReadyView.h"
#include "Shell/AppDelegate.h"
#include "SpeechKit/Transcriber.h"
#include "StandInMicrophones.h"
#include "StateSession.h"
#include "Store/Defaults.h"
#include "Store/ModelContainer.h"
#include "TextKit/SetupPlan.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

using Reading = Permissions::Reading;
using Access = Permissions::Microphone;

constexpr qint64 plentyOfSpace = StateSession::plentyOfSpace;

// Permissions read from a stand-in probe whose answer the state sets.
struct StatePermissions
{
    // Has to be declared before the permissions, whose probe copies this pointer while they are
    // constructed. Both then share one Reading, so a later assignment through it reaches the
    // probe.
    std::shared_ptr<Reading> reading = std::make_shared<Reading>();
    Permissions permissions{[answer = reading] { return *answer; }};

    void read(const Reading &value)
    {
        *reading = value;
        bool done = false;
        // Registered before the refresh, so that an answer that comes at once is not missed.
        permissions.whenRead(&permissions, [&done] { done = true; });
        permissions.refresh();
        WindowStates::waitFor([&] { return done && permissions.hasReading(); });
    }
};

// The setup view in a window of the setup window's size.
struct SetupShot
{
    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout; valid as long as the window is.
    SetupView *view;

    SetupShot(Permissions &permissions, DictationSession &session, const SetupPlan &plan)
        : window(std::make_unique<QWidget>())
    {
        window->setWindowTitle(SetupWindow::windowTitle());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SetupView(permissions, session.downloads(), plan, [] {});
        layout->addWidget(view);
        window->resize(720, 660);
        window->show();
        WindowStates::waitShown(window.get());
    }
    // Clicks the real button, so the view moves on just as it does for a user, and lets the
    // layouts settle before the next click or the picture.
    void next()
    {
        view->buttons()->nextButton()->click();
        WindowStates::settleLayouts();
    }
};

// The setup window with the permissions read as given, after `steps` clicks of Continue; its
// session is handed back through `session` when asked for.
ShownState setupAt(AppDelegate &delegate, const Reading &reading, const SetupPlan &plan, int steps,
                   const QUrl &library = {}, bool installed = true, qint64 freeSpace = plentyOfSpace,
                   DictationSession **session = nullptr)
{
    ShownState state;
    // The program's own setup window may be open already; hidden, it can't be mistaken for the one
    // built here.
    if (SetupWindow *setup = delegate.setup(); setup && setup->window())
        setup->window()->hide();
    // Held by the state because the setup view keeps working with these permissions after this
    // function returns.
    auto &permissions = state.hold(std::make_shared<StatePermissions>());
    // Read before the view is built, so that its first page starts from this answer and not from
    // an empty one.
    permissions.read(reading);
    auto &own = state.hold(std::make_shared<StateSession>(delegate.container().mainContext(), library,
                                                          StateSession::files(installed, freeSpace)));
    // The pointer is borrowed: the session belongs to the state, and the caller may use it only
    // while it keeps that state.
    if (session)
        *session = &own.session();
    auto &shot = state.hold(std::make_shared<SetupShot>(permissions.permissions, own.session(), plan));
    // How many clicks a step needs depends on the plan: the speech model is two clicks away with
    // make(false, false) and one with make(false, true).
    for (int i = 0; i < steps; ++i)
        shot.next();
    state.windows = {shot.window.get()};
    return state;
}

// Marks the accessibility prompt as shown (or not) for the life of the state.
void setPromptShown(ShownState &state, bool shown)
{
    Defaults &defaults = Defaults::shared();
    // An empty optional means the flag was not stored at all, which is restored by removing it and
    // not by writing false.
    const std::optional<bool> before = defaults.boolValue(Permissions::promptShownKey);
    if (shown)
        defaults.setBool(Permissions::promptShownKey, true);
    else
        defaults.remove(Permissions::promptShownKey);
    // Runs when the state is over, long after this function has returned, so the old value is
    // captured by copy and the defaults are fetched anew.
    state.onDone([before] {
        if (before)
            Defaults::shared().setBool(Permissions::promptShownKey, *before);
        else
            Defaults::shared().remove(Permissions::promptShownKey);
    });
}

// Steps count from the permissions page: 0 stays there, 1 is the microphone and 2 the speech
// model.
ShownState permissionsStep(AppDelegate &delegate, const Reading &reading, int steps = 0)
{
    ShownState state;
    // Comes before setupAt so that the view is built with the flag already cleared.
    setPromptShown(state, false);
    // Adopting joins the window and what it needs to the state that already carries the flag's
    // restoring.
    state.adopt(setupAt(delegate, reading, SetupPlan::make(false, false), steps));
    return state;
}

// The speech-model step of a first run with the permissions granted and its model not on disk,
// which it downloads from `library` as it comes on screen.
ShownState speechModelStep(AppDelegate &delegate, const QUrl &library, qint64 freeSpace = plentyOfSpace,
                           DictationSession **session = nullptr)
{
    // The model is reported as not downloaded, and a single click reaches its step under this
    // plan.
    return setupAt(delegate, {Access::granted, true, true}, SetupPlan::make(false, true), 1, library, false,
                   freeSpace, session);
}

// The step once its download has stopped with a problem.
ShownState failedDownload(AppDelegate &delegate, const QUrl &library)
{
    DictationSession *session = nullptr;
    ShownState state = speechModelStep(delegate, library, plentyOfSpace, &session);
    // The failure arrives some time after the step opens, so the session is asked until it reports
    // a problem; only then does the layout get time to show it.
    WindowStates::waitFor([session] { return session->downloads().failedDownloadProblem().has_value(); });
    WindowStates::settleLayouts();
    return state;
}

ShownState downloading(AppDelegate &delegate, bool cancelled)
{
    ShownState state;
    // The server is held by the state because the stalled download stays connected to it while the
    // window is on show.
    auto &library = state.hold(std::make_shared<LoopbackLibrary>(LoopbackLibrary::Answer::stall));
    DictationSession *session = nullptr;
    state.adopt(speechModelStep(delegate, library.base(), plentyOfSpace, &session));
    WindowStates::waitFor([session] {
        // Before the download has a stage, a default one is used in its place. The wait ends from
        // 0.4 on, so the picture shows a download well under way.
        return session->downloads().modelStage().value_or(Transcriber::DownloadStage()).fraction >= 0.4;
    });
    // Cancelling comes after the wait, so it stops a download that has really begun.
    if (cancelled) {
        if (auto *step = state.window()->findChild<SpeechModelStep *>())
            step->progress()->cancelButton()->click();
    }
    WindowStates::settleLayouts();
    return state;
}

// Stand-in microphones named as real devices are, the first of them the default input with a
// long name; `count` of them are plugged in.
std::vector<AudioSource> namedMicrophones(int count)
{
    static const char *const names[] = {
        "Logitech BRIO 4K Stream Edition Webcam Analog Stereo Microphone (USB Audio)",
        "Built-in Audio Analog Stereo",
        "Jabra Evolve2 65 Headset",
        "Blue Yeti Stereo Microphone",
        "Rode NT-USB",
        "HD Pro Webcam C920 Analog Stereo",
        "Elgato Wave:3",
    };
    std::vector<AudioSource> sources;
    // The count is capped by the number of names: asking for 10 gives the 7 there are. The cast
    // keeps the comparison between signed numbers.
    for (int i = 0; i < count && i < int(std::size(names)); ++i) {
        AudioSource source;
        // Numbered from 1, so the first microphone has index 1 and the name ending in stand_in_1.
        // A longer list begins with the same entries as a shorter one, so going from six to seven
        // adds just one device.
        source.index = quint32(i + 1);
        source.name = QStringLiteral("alsa_input.stand_in_%1").arg(i + 1);
        source.description = QString::fromUtf8(names[i]);
        source.sampleRate = 48000;
        source.channels = 2;
        sources.push_back(source);
    }
    return sources;
}

// The microphone step with six microphones listed, after a seventh was plugged in and Refresh
// read the list again.
ShownState manyMicrophones(AppDelegate &delegate)
{
    ShownState state;
    // In place before the step is built, so that the step's first list has six entries.
    state.hold(std::make_shared<StandInMicrophones>(namedMicrophones(6)));
    state.adopt(permissionsStep(delegate, {Access::granted, true, true}, 1));
    // Put in place after the step has been built; the step learns of the seventh when Refresh is
    // clicked below.
    state.hold(std::make_shared<StandInMicrophones>(namedMicrophones(7)));
    auto *step = state.window() ? state.window()->findChild<MicrophoneStep *>() : nullptr;
    // Without the step there is nothing to click, and an empty state is returned instead of a
    // wrong picture.
    if (!step)
        return {};
    step->refreshButton()->click();
    WindowStates::settleLayouts();
    return state;
}

// The ready window over `hotkeys`; `then` brings its view into the state.
ShownState readyWindow(HotkeyController &hotkeys, ShownState state = {},
                       const std::function<void(WelcomeReadyView &)> &then = {})
{
    // The state passed in may already hold what the hotkeys need; the window is added to it, so
    // that they are kept together.
    auto &window = state.hold(std::make_shared<QWidget>());
    window.setWindowTitle(SetupWindow::readyTitle());
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the window at the size its content asks for, also when the content changes later.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *view = new WelcomeReadyView(hotkeys, [] {});
    layout->addWidget(view);
    window.show();
    WindowStates::waitShown(&window);
    // Called once the window is on screen, so that it can act on a view that is already showing.
    if (then)
        then(*view);
    WindowStates::settleLayouts();
    state.windows = {&window};
    return state;
}

// Uses the program's own hotkeys, which live in the delegate, so the state has only the window to
// hold.
ShownState readyWindow(AppDelegate &delegate)
{
    return readyWindow(delegate.hotkeys());
}

// Something typed into the practice box with the hotkey: "It works". The hotkey is counted by
// a controller of the state's own, over a session that records nothing.
ShownState itWorks(AppDelegate &)
{
    ShownState state;
    auto &session = state.hold(std::make_shared<IdleDictation>());
    // The controller refers to the session above, so both are held by the state. Moving the state
    // below moves the ownership and not the objects, which leaves these references valid.
    auto &hotkeys = state.hold(std::make_shared<HotkeyController>(session));
    return readyWindow(hotkeys, std::move(state), [&hotkeys](WelcomeReadyView &view) {
        view.practiceBox()->setPlainText(QStringLiteral("Pick up milk and bread on the way home."));
        // Reports a start directly to the controller, without a key press; the text is already in
        // the box by then.
        hotkeys.perform(HotkeyAction::start, QStringLiteral("hotkey"));
        // Waits for the end of the blinking as well as for the status, so that the picture doesn't
        // depend on the moment it is taken.
        WindowStates::waitFor([&view] { return view.status() == WelcomeReadyView::Status::itWorks && !view.isBlinking(); });
    });
}

} // namespace

// Making the list opens nothing: servers, sessions and windows are created when a state's function
// is called, and belong to the state it returns.
QList<WindowState> setupStates()
{
    return {
        {QStringLiteral("setup-permissions"), true,
         [](AppDelegate &delegate) { return permissionsStep(delegate, {Access::notAsked, false, true}); }},
        {QStringLiteral("setup-permissions-unavailable"), true,
         [](AppDelegate &delegate) { return permissionsStep(delegate, {Access::denied, false, false}); }},
        {QStringLiteral("setup-permissions-granted"), true,
         [](AppDelegate &delegate) { return permissionsStep(delegate, {Access::granted, true, true}); }},
        {QStringLiteral("setup-microphone"), true,
         [](AppDelegate &delegate) { return permissionsStep(delegate, {Access::granted, true, true}, 1); }},
        // No sound input at all.
        {QStringLiteral("setup-microphone-none"), true,
         [](AppDelegate &delegate) {
             ShownState state;
             // Held before the step is built, so that its first list is already the empty one.
             state.hold(std::make_shared<StandInMicrophones>());
             state.adopt(permissionsStep(delegate, {Access::granted, true, true}, 1));
             return state;
         }},
        {QStringLiteral("setup-microphone-many"), true, manyMicrophones},
        {QStringLiteral("setup-speech-model-installed"), true,
         [](AppDelegate &delegate) { return permissionsStep(delegate, {Access::granted, true, true}, 2); }},
        {QStringLiteral("setup-allow-again"), true,
         [](AppDelegate &delegate) {
             ShownState state;
             // Goes to setupAt directly, because permissionsStep would clear the flag again.
             setPromptShown(state, true);
             state.adopt(setupAt(delegate, {Access::granted, false, true}, SetupPlan::make(true, false), 0));
             return state;
         }},
        {QStringLiteral("setup-speech-model-downloading"), true,
         [](AppDelegate &delegate) { return downloading(delegate, false); }},
        {QStringLiteral("setup-speech-model-cancelled"), true,
         [](AppDelegate &delegate) { return downloading(delegate, true); }},
        {QStringLiteral("setup-speech-model-no-space"), true,
         [](AppDelegate &delegate) { return speechModelStep(delegate, QUrl(), 999999999); }},
        {QStringLiteral("setup-speech-model-failed"), true,
         [](AppDelegate &delegate) {
             ShownState state;
             // Held in the outer state, so the server is there for the request that fails and for
             // as long as the window is shown.
             auto &library = state.hold(std::make_shared<LoopbackLibrary>(LoopbackLibrary::Answer::notFound));
             state.adopt(failedDownload(delegate, library.base()));
             return state;
         }},
        {QStringLiteral("setup-speech-model-network-failure"), true,
         [](AppDelegate &delegate) { return failedDownload(delegate, LoopbackLibrary::unreachable()); }},
        {QStringLiteral("setup-ready"), false, [](AppDelegate &delegate) { return readyWindow(delegate); }},
        {QStringLiteral("setup-ready-it-works"), false, itWorks},
    };
}
