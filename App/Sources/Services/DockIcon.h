#pragma once

#include <QString>

#include <optional>

class QWidget;

// Whether the main window has a taskbar entry ("showInDock", absent or not a bool: shown).
// Hidden, the window skips the taskbar and the pager and is reached through the tray menu;
// without a tray the entry is always shown, so the window can always be reached.
namespace DockIcon {

inline const QString defaultsKey = QStringLiteral("showInDock");

bool isShown();
void setShown(bool shown);
// False when no tray is available: the switch is then kept on and disabled.
bool canHide();
// Gives the window the states that match the switch; run after the window is shown.
void apply(QWidget *window);

// Tests pretend a tray is (or is not) there; none returns to the real answer.
void setTrayAvailableForTesting(std::optional<bool> available);

} // namespace DockIcon
