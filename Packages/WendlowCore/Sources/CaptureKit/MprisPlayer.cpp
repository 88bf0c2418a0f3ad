#include "MprisPlayer.h"

QString MprisPlayer::app() const
{
    if (!desktopEntry.isEmpty())
        return desktopEntry;
    if (!busName.startsWith(busPrefix))
        return busName;
    // "firefox.instance_1_84" names one instance of firefox.
    return busName.mid(busPrefix.size()).section(QLatin1Char('.'), 0, 0);
}
