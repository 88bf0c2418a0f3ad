#pragma once

#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

// Where the floating button sits: its distance from the right and bottom edges of a screen's
// usable area (without panels and docks), kept under "floatingButtonOffset" as "{width, height}",
// and reused on every screen. Plain rules in screen coordinates (y downwards), no windows.
namespace FloatingButtonPlacement {

inline constexpr double defaultDistance = 24;

// No stored text: 24 and 24. A text that is not "{number, number}": 0 and 0.
QSizeF parseOffset(const std::optional<QString> &stored);
QString offsetText(const QSizeF &offset);

// The panel's top-left corner for that offset, clamped inside the visible frame (an offset
// larger than the frame ends at its left or top edge).
QPoint place(const QRect &visible, const QSize &panel, const QSizeF &offset);
// The offset of a panel's frame from the visible frame's right and bottom edges, unclamped:
// negative when the panel lies beyond them.
QSizeF offsetOf(const QRect &visible, const QRect &panel);

// The frame at a new width with its right edge kept, so the pill grows or shrinks to the left;
// the same frame when the width changes by 0.5 or less.
QRect resized(const QRect &frame, double width);

} // namespace FloatingButtonPlacement
