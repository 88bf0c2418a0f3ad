/*
 * Shows a page of the main window, brings it into a wanted state and hands back the windows to
 * picture in a ShownState. The builders of a WindowState only store a lambda, so no window changes
 * until that lambda is run with the delegate. What a step alters is put back through undo steps
 * registered on the same ShownState, which therefore has to live as long as the picture is wanted.
 * A confirmation is caught first and presented afterwards, on top of the page already prepared.
 */
#include "MainWindowStates.h"

#include "Services/SharedSettings.h"
#include "Session/LastDictation.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"
#include "Store/Defaults.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/ConfirmationDialog.h"
#include "Surfaces/MainPages.h"

#include <QMainWindow>

#include <optional>

ShownState mainPage(AppDelegate &delegate, MainPages::Page page)
{
    Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
    Defaults::shared().setBool(SharedSettings::welcomeShownKey, true);
    MainWindow &window = delegate.mainWindow();
    // The page is made afresh, so that it reads what the state has set up.
    if (window.view() && window.view()->shownPage() == page) {
        const auto other = page == MainPages::Page::home ? MainPages::Page::about : MainPages::Page::home;
        // A detour through another page: Home goes by way of About, and every other page by way of
        // Home.
        window.show(other);
    }
    window.show(page);
    WindowStates::waitShown(window.window());
    ShownState state;
    state.windows = {window.window()};
    return state;
}

WindowState mainState(const QString &name, MainPages::Page page,
                      std::function<void(AppDelegate &, ShownState &)> then)
{
    return {QStringLiteral("main-") + name, true, [page, then](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, page);
                if (then)
                    then(delegate, state);
                WindowStates::settleLayouts();
                return state;
            }};
}

ShownState withConfirmation(ShownState state, const std::function<void(ShownState &)> &ask)
{
    // The question is taken down as it is put, then shown without waiting for the answer.
    std::optional<Confirmation::Question> asked;
    // The handler writes into the local `asked`, so it has to be replaced before this function
    // returns. Answering false at once lets `ask` run to its end.
    Confirmation::setAnswerForTesting([&asked](const Confirmation::Question &question) {
        asked = question;
        return false;
    });
    ask(state);
    Confirmation::setAnswerForTesting({});
    if (!asked)
        return ShownState();
    ConfirmationDialog *dialog = Confirmation::present(state.window(), *asked);
    WindowStates::waitShown(dialog);
    state.onDone([dialog = QPointer(dialog)] {
        if (dialog)
            dialog->close();
    });
    state.windows.prepend(dialog);
    state.sheet = dialog;
    state.frame = ShownState::Frame::overItsWindow;
    return state;
}

WindowState confirmationState(const QString &name, MainPages::Page page,
                              std::function<void(AppDelegate &, ShownState &)> then,
                              std::function<void(AppDelegate &)> ask)
{
    return {QStringLiteral("main-") + name, false, [page, then, ask](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, page);
                if (then)
                    then(delegate, state);
                WindowStates::settleLayouts();
                // Capturing by reference is enough here, because withConfirmation calls `ask`
                // before it returns.
                return withConfirmation(std::move(state), [&](ShownState &) { ask(delegate); });
            }};
}

QMainWindow &showInWindowOfItsOwn(AppDelegate &delegate, ShownState &state, QWidget *page)
{
    // The state shares ownership of the window, so the returned reference holds only while the
    // state keeps it. The window in turn owns the page once it is the central widget.
    auto &window = state.hold(std::make_shared<QMainWindow>());
    window.setWindowTitle(QStringLiteral("Wendlow"));
    window.resize(delegate.mainWindow().window()->size());
    window.setMinimumSize(delegate.mainWindow().window()->minimumSize());
    window.setCentralWidget(page);
    window.show();
    WindowStates::waitShown(&window);
    return window;
}

void holdLastDictation(ShownState &state, const QString &original, const std::optional<QString> &cleaned, bool unsaved)
{
    LastDictation &last = LastDictation::shared();
    // The captures read the old texts now, before the record call below replaces them. The undo
    // clears first, so that nothing stays behind when there was no earlier dictation.
    state.onDone([original = last.original(), cleaned = last.cleaned(), unsaved = last.unsaved()] {
        LastDictation &last = LastDictation::shared();
        last.clear();
        if (original)
            last.record(*original, cleaned);
        last.setUnsaved(unsaved);
    });
    last.record(original, cleaned);
    last.setUnsaved(unsaved);
}

QWidget *currentMainPage(AppDelegate &delegate)
{
    WendlowMainView *view = delegate.mainWindow().view();
    return view ? view->currentPage() : nullptr;
}
