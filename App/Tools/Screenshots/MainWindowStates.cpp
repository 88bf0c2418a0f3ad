#include "MainWindowStates.h"

#include "Defaults.h"
#include "Setup/SetupWindow.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

#include <QMainWindow>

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

QWidget *currentMainPage(AppDelegate &delegate)
{
    WendlowMainView *view = delegate.mainWindow().view();
    return view ? view->currentPage() : nullptr;
}
