#pragma once

class QWidget;

// The column of controls at the trailing edge of a Settings section: every picker and the
// hotkey box are this wide; a narrower control stands at the column's leading edge, so that
// all of them share their left edge.
namespace SettingsColumn {

inline constexpr int controlWidth = 240;

// A holder of the given width with the control at its leading edge.
QWidget *atLeadingEdge(QWidget *control, int width = controlWidth);

} // namespace SettingsColumn
