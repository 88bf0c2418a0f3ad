#pragma once

// The column of controls at the trailing edge of a Settings section: every picker, the hotkey
// box and the volume slider are this wide, so that they share their left edge as well.
namespace SettingsColumn {

inline constexpr int controlWidth = 240;

} // namespace SettingsColumn
