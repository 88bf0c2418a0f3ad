/*
 * Stores the two completion flags before showing the main window on the wanted page, then shoots
 * it under a lower-case name; a suffix of "search" adds "-search" to that name.
 */
#include "MainWindowShots.h"

#include "Shooter.h"

#include "Defaults.h"
#include "Setup/SetupWindow.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"

void shootMainPage(Shooter &shooter, AppDelegate &delegate, WendlowMainView::Page page, const QString &suffix)
{
    Defaults::shared().setBool(SetupWindow::setupCompleteKey, true);
    Defaults::shared().setBool(WendlowMainView::welcomeShownKey, true);
    MainWindow &window = delegate.mainWindow();
    window.show(page);
    QString name = QStringLiteral("main-") + WendlowMainView::rawValue(page).toLower();
    if (!suffix.isEmpty())
        name += QLatin1Char('-') + suffix;
    shooter.both(name, window.window());
}
