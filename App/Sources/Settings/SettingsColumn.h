#pragma once

class QComboBox;
class QString;
class QWidget;

// The column of controls at the trailing edge of a Settings section: every picker and the
// hotkey box are its width; a narrower control stands at the column's leading edge, so that
// all of them share their left edge.
namespace SettingsColumn {

// The least width of a picker beside its explanation.
inline constexpr int controlWidth = 240;

// The column's width for pickers of `picker`'s style and font: at least controlWidth, and wide
// enough for the microphone picker to show its first entry, the one most users keep, whole.
int width(const QComboBox &picker);
// The same for the application's pickers.
int width();
// The width at which a closed picker shows `text` whole.
int widthFor(const QComboBox &picker, const QString &text);

// A holder of the given width with the control at its leading edge.
QWidget *atLeadingEdge(QWidget *control, int width = controlWidth);

} // namespace SettingsColumn
