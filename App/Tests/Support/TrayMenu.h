#pragma once

#include <QString>

// The menu that a tray item exports over D-Bus (com.canonical.dbusmenu), read and clicked as a
// desktop's panel does: the item's "Menu" property, AboutToShow on the root, the layout, and a
// "clicked" event on the entry.
namespace TrayMenu {

// Clicks the entry that shows this label in the menu of the item registered under the bus name;
// false when the menu or the entry was not found or a call got no answer. The click itself is
// sent without waiting for an answer.
bool click(const QString &service, const QString &label);

} // namespace TrayMenu
