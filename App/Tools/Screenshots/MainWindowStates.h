#pragma once

#include "WindowState.h"

#include "Surfaces/MainPages.h"

#include <functional>
#include <optional>

class AppDelegate;
class QMainWindow;

// Shows the main window on a page made afresh (setup marked complete and the welcome finished,
// so that no sheet covers it) and hands it back as the window to look at.
ShownState mainPage(AppDelegate &delegate, MainPages::Page page);
// The page shown, then `then` run on the state to bring the page into its state.
WindowState mainState(const QString &name, MainPages::Page page,
                      std::function<void(AppDelegate &, ShownState &)> then = {});
// The page shown and `then` run, then the confirmation that `ask` brings up (a click on a
// Delete button) open in front of the main window as its sheet, waiting for an answer; the
// question is cancelled after the state.
WindowState confirmationState(const QString &name, MainPages::Page page,
                              std::function<void(AppDelegate &, ShownState &)> then,
                              std::function<void(AppDelegate &)> ask);
// A page shown in a window of its own, titled and sized as the main window.
QMainWindow &showInWindowOfItsOwn(AppDelegate &delegate, ShownState &state, QWidget *page);
// The confirmation that `ask` brings up, open in front of the state's window as its sheet,
// waiting for an answer, and pictured in front of that window; cancelled after the state.
// Nothing to look at when no question came.
ShownState withConfirmation(ShownState state, const std::function<void(ShownState &)> &ask);
// The last dictation's texts as given while the state lasts, and as they were after it.
void holdLastDictation(ShownState &state, const QString &original, const std::optional<QString> &cleaned,
                       bool unsaved = false);
// The page the main window shows now, as its class.
template <typename Page> Page *shownPage(AppDelegate &delegate);
QWidget *currentMainPage(AppDelegate &delegate);

template <typename Page> Page *shownPage(AppDelegate &delegate)
{
    return qobject_cast<Page *>(currentMainPage(delegate));
}
