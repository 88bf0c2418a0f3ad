#include "Shooter.h"
#include "Shots.h"

#include "Surfaces/Notice.h"

void shootSurfaces(Shooter &shooter, AppDelegate &)
{
    Notice::setManualTicks(true);
    Notice::show(QStringLiteral("Wendlow didn’t hear any words. Check your microphone and try again."));
    shooter.both(QStringLiteral("notice"), Notice::current());
    Notice::show(QStringLiteral("Wendlow couldn’t turn that into text. It’s kept in History."),
                 Notice::Action{QStringLiteral("Try Again"), [] {}});
    shooter.both(QStringLiteral("notice-action"), Notice::current());
}
