/*
 * Turns the stored switch and the presence of a tray into two X11 window states; a value set for
 * tests replaces the tray check.
 */
#include "Services/DockIcon.h"

#include "Services/X11WindowState.h"
#include "Store/Defaults.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace DockIcon {

namespace {

std::optional<bool> &trayOverride()
{
    static std::optional<bool> available;
    return available;
}

} // namespace

bool canHide()
{
    if (trayOverride())
        return *trayOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool isShown()
{
    // Without a tray the stored choice is neither read nor changed, so a stored false counts again
    // once a tray is there.
    return !canHide() || Defaults::shared().boolValue(defaultsKey).value_or(true);
}

void setShown(bool shown)
{
    Defaults::shared().setBool(defaultsKey, shown);
}

void apply(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    X11WindowState::set(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, !isShown());
}

void setTrayAvailableForTesting(std::optional<bool> available)
{
    trayOverride() = available;
}

} // namespace DockIcon
