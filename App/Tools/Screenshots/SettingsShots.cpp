#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

void shootSettings(Shooter &shooter, AppDelegate &delegate)
{
    shootMainPage(shooter, delegate, WendlowMainView::Page::settings);
}
