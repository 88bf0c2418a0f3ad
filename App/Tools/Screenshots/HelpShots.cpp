#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

void shootHelp(Shooter &shooter, AppDelegate &delegate)
{
    shootMainPage(shooter, delegate, WendlowMainView::Page::help);
    shootMainPage(shooter, delegate, WendlowMainView::Page::about);
}
