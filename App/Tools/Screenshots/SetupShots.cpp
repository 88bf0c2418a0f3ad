#include "Shooter.h"
#include "Shots.h"

#include "Setup/SetupWindow.h"
#include "Shell/AppDelegate.h"

#include <QWidget>

void shootSetup(Shooter &shooter, AppDelegate &delegate)
{
    SetupWindow *setup = delegate.setup();
    if (!setup)
        return;
    setup->show();
    shooter.both(QStringLiteral("setup"), setup->window());
    setup->window()->hide();
}
