/*
 * Takes the pictures of the Help and About pages and of the two sheets that open from About. Both
 * pages go through shootMainPage first, and shownPage then fetches the page now on screen so that
 * its fields and buttons can be driven directly. The search is cleared and the sheets are closed
 * again before the next step.
 */
#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

#include "Help/CopySupportInfoButton.h"
#include "Help/HelpPageModel.h"
#include "Help/LicensesSheet.h"
#include "Help/SupportInfoSheet.h"
#include "Help/WendlowAboutView.h"
#include "Help/WendlowHelpView.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// Gives null both when the main window has no view and when the current page is of another type,
// so callers test one pointer.
template <typename Page> Page *shownPage(AppDelegate &delegate)
{
    WendlowMainView *view = delegate.mainWindow().view();
    return view ? qobject_cast<Page *>(view->currentPage()) : nullptr;
}

} // namespace

void shootHelp(Shooter &shooter, AppDelegate &delegate)
{
    shootMainPage(shooter, delegate, WendlowMainView::Page::help);
    if (auto *help = shownPage<WendlowHelpView>(delegate)) {
        // A search: the sections that mention it, and its next match selected in the guide.
        help->searchField()->setText(QStringLiteral("hotkey"));
        HelpPageModel::shared().find(help->searchField()->text());
        shooter.both(QStringLiteral("main-help-search"), delegate.mainWindow().window());
        help->searchField()->clear();
    }

    shootMainPage(shooter, delegate, WendlowMainView::Page::about);
    auto *about = shownPage<WendlowAboutView>(delegate);
    if (!about)
        return;
    // The click has to come first, as the sheet is asked for right after it; a null sheet skips
    // its picture only.
    about->licensesButton()->click();
    if (LicensesSheet *licences = about->licensesSheet()) {
        shooter.both(QStringLiteral("licenses"), licences, [licences] { licences->list()->setCurrentRow(0); });
        licences->close();
    }
    about->supportButton()->click();
    if (SupportInfoSheet *support = about->supportButton()->sheet()) {
        shooter.both(QStringLiteral("support-info"), support);
        support->close();
    }
}
