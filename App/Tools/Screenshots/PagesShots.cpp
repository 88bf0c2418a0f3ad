#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

#include "AccessibilityAccess.h"
#include "Shell/AppDelegate.h"
#include "Shell/Permissions.h"


namespace {

// Switches the accessibility bus and waits until the permissions have read it.
void setAccessibility(AppDelegate &delegate, bool on)
{
    Permissions &permissions = delegate.permissions();
    if (permissions.accessibility() == on)
        return;
    AccessibilityAccess::setBusEnabled(on);
    for (int i = 0; i < 40 && permissions.accessibility() != on; ++i) {
        permissions.refresh();
        Shooter::settle(100);
    }
}

} // namespace

void shootPages(Shooter &shooter, AppDelegate &delegate)
{
    using Page = WendlowMainView::Page;
    for (const Page page : {Page::home, Page::history, Page::files, Page::vocabulary})
        shootMainPage(shooter, delegate, page);

    // Home with something left to set up, and with nothing.
    const bool accessibility = delegate.permissions().accessibility();
    setAccessibility(delegate, false);
    shootMainPage(shooter, delegate, Page::home, QStringLiteral("problems"));
    setAccessibility(delegate, true);
    shootMainPage(shooter, delegate, Page::home, QStringLiteral("ready"));
    setAccessibility(delegate, accessibility);
}
