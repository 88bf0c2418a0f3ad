/*
 * Decides from the environment it is handed whether this is a Wayland session and words the limit
 * that follows; logOnce asks detected before it spends its one warning.
 */
#include "Services/WaylandSession.h"

#include "Utils/Log.h"

#include <atomic>

namespace WaylandSession {

bool detected(const QProcessEnvironment &environment)
{
    // Either sign is enough; "Wayland" matches in any letter case, and a WAYLAND_DISPLAY that is
    // set but empty counts as absent.
    return environment.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

QString title()
{
    return QStringLiteral("X11 apps only");
}

QString explanation()
{
    return QStringLiteral("This is a Wayland session, so Wendlow’s hotkey and typing reach only apps that run "
                          "on X11. To use Wendlow in every app, log out and choose an X11 session (often called "
                          "“Xorg”) when you log in.");
}

void logOnce(const QProcessEnvironment &environment)
{
    static std::atomic_bool logged = false;
    // Tested in this order so that a call outside Wayland leaves the flag unspent.
    if (!detected(environment) || logged.exchange(true))
        return;
    qCWarning(logPermissions) << "Wayland session: the hotkey and typing reach X11 programs only";
}

} // namespace WaylandSession
