#include "MainWindowStates.h"

#include "Defaults.h"
#include "Settings/Confirmation.h"
#include "Setup/SetupWindow.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

#include <QMainWindow>
#include <QMessageBox>

#include <optional>

ShownState mainPage(AppDelegate &delegate, WendlowMainView::Page page)
{
    Defaults::shared().setBool(SetupWindow::setupCompleteKey, true);
    Defaults::shared().setBool(WendlowMainView::welcomeShownKey, true);
    MainWindow &window = delegate.mainWindow();
    // The page is made afresh, so that it reads what the state has set up.
    if (window.view() && window.view()->shownPage() == page) {
        const auto other = page == WendlowMainView::Page::home ? WendlowMainView::Page::about : WendlowMainView::Page::home;
        window.show(other);
    }
    window.show(page);
    WindowStates::waitShown(window.window());
    ShownState state;
    state.windows = {window.window()};
    return state;
}

WindowState mainState(const QString &name, WendlowMainView::Page page,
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

WindowState confirmationState(const QString &name, WendlowMainView::Page page,
                              std::function<void(AppDelegate &, ShownState &)> then,
                              std::function<void(AppDelegate &)> ask)
{
    return {QStringLiteral("main-") + name, false, [page, then, ask](AppDelegate &delegate) {
                ShownState state = mainPage(delegate, page);
                if (then)
                    then(delegate, state);
                WindowStates::settleLayouts();
                // The question the page asks is taken down as it is put, then shown without
                // waiting for the answer.
                std::optional<Confirmation::Question> asked;
                Confirmation::setAnswerForTesting([&asked](const Confirmation::Question &question) {
                    asked = question;
                    return false;
                });
                ask(delegate);
                Confirmation::setAnswerForTesting({});
                if (!asked)
                    return ShownState();
                QMessageBox *box = Confirmation::present(state.window(), *asked);
                WindowStates::waitShown(box);
                state.onDone([box = QPointer(box)] {
                    if (box)
                        box->close();
                });
                state.windows.prepend(box);
                state.sheet = box;
                return state;
            }};
}

QMainWindow &showInWindowOfItsOwn(AppDelegate &delegate, ShownState &state, QWidget *page)
{
    auto &window = state.hold(std::make_shared<QMainWindow>());
    window.setWindowTitle(QStringLiteral("Wendlow"));
    window.resize(delegate.mainWindow().window()->size());
    window.setMinimumSize(delegate.mainWindow().window()->minimumSize());
    window.setCentralWidget(page);
    window.show();
    WindowStates::waitShown(&window);
    return window;
}

QWidget *currentMainPage(AppDelegate &delegate)
{
    WendlowMainView *view = delegate.mainWindow().view();
    return view ? view->currentPage() : nullptr;
}
