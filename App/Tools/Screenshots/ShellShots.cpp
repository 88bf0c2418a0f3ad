#include "MainWindowShots.h"
#include "Shooter.h"
#include "Shots.h"

void shootShell(Shooter &, AppDelegate &)
{
}
