#pragma once

#include <QString>

// Names of keys by their macOS virtual key code (the US layout), as hotkeys show them.
namespace KeyNames {

inline constexpr quint16 escape = 53;

// A code outside the table is named "Key " and the code in decimal.
QString name(quint16 code);

} // namespace KeyNames
