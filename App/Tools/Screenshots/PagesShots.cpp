#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

void shootPages(Shooter &shooter, AppDelegate &delegate)
{
    using Page = WendlowMainView::Page;
    for (const Page page : {Page::home, Page::history, Page::files, Page::vocabulary})
        shootMainPage(shooter, delegate, page);
}
