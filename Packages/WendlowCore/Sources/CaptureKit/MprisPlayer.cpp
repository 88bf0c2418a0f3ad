#include "MprisPlayer.h"

QString MprisPlayer::app() const
{
    if (!desktopEntry.isEmpty())
        return desktopEntry;
    static const QString prefix = QStringLiteral("org.mpris.MediaPlayer2.");
    if (!busName.startsWith(prefix))
        return busName;
    // "firefox.instance_1_84" names one instance of firefox.
    return busName.mid(prefix.size()).section(QLatin1Char('.'), 0, 0);
}
