#pragma once

#include <QString>

// Where the accessibility bus is, found as the toolkits' bridges find it, so that the reader
// meets the applications on the same bus: AT_SPI_BUS_ADDRESS, then the AT_SPI_BUS property of
// the X root window (an X11 session), then org.a11y.Bus on the session bus. May wait for the
// session bus (the bus launcher can be started on demand): never called on the main thread.
namespace AtspiBusAddress {

QString find();  // empty when no accessibility bus is known

} // namespace AtspiBusAddress
