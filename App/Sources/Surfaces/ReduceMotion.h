#pragma once

// Whether the desktop asks for less motion (GNOME's "enable-animations" off, read once through
// the settings portal). Tests set it directly.
namespace ReduceMotion {

bool isOn();
void setForTesting(bool on);

} // namespace ReduceMotion
