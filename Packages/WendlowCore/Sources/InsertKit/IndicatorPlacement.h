#pragma once

#include "TypingSpot.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the recording indicator's pill goes: next to the typing spot without covering it and
// without leaving the usable part of the screen, or at the bottom centre of a screen. Every
// rectangle and point here is in the y-up window-screen space of `TypingSpot`; results are the
// pill's bottom-left corner.
namespace IndicatorPlacement {

inline constexpr qreal gap = 10;        // between the spot and the pill, below or above it
inline constexpr qreal tallField = 160; // a taller focused field gets the pill inside it

QPointF origin(const TypingSpot &spot, const QSizeF &panel, const QRectF &visible);
QPointF bottomCenter(const QSizeF &panel, const QRectF &visible);

// The pill's top-left corner in Qt's y-down space, from its y-up bottom-left corner.
QPointF qtTopLeft(const QPointF &origin, const QSizeF &panel, qreal primaryHeight);

} // namespace IndicatorPlacement
