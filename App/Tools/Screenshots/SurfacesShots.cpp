/*
 * Shows three notices in turn and hands each to the shooter under its own name. The current notice
 * is read again after each show, so a notice has to be pictured before the next one is put up.
 */
#include "Shooter.h"
#include "Shots.h"

#include "Session/DictationSession.h"
#include "Surfaces/Notice.h"

void shootSurfaces(Shooter &shooter, AppDelegate &)
{
    Notice::setManualTicks(true);
    Notice::show(QStringLiteral("Wendlow didn’t hear any words. Check your microphone and try again."));
    shooter.both(QStringLiteral("notice"), Notice::current());
    Notice::show(QStringLiteral("Wendlow couldn’t turn that into text. It’s kept in History."),
                 Notice::Action{QStringLiteral("Try Again"), [] {}});
    shooter.both(QStringLiteral("notice-action"), Notice::current());
    Notice::show(QStringLiteral("Your text is on the clipboard. Click in a text box and press Ctrl+V to paste. ")
                 + DictationSession::historyNotSavedText());
    shooter.both(QStringLiteral("notice-not-kept"), Notice::current());
}
