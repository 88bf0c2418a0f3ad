#pragma once

#include "FocusedElement.h"

#include <QFuture>
#include <QRectF>

#include <optional>

// Where the user is typing in the application that has focus: the caret's rectangle, or the
// focused element's frame when no caret is reported.
//
// Rectangles handed out here are in window-screen space: origin at the bottom-left corner of
// the primary screen, x to the right, y upwards, in logical pixels. The accessibility bus and
// Qt use the y-down space; `flipped` converts between the two in either direction.
struct TypingSpot
{
    enum class Kind { caret, field };

    QRectF rect;
    Kind kind = Kind::caret;

    bool operator==(const TypingSpot &) const = default;

    // The spot of one reading; the bus's rectangles are divided by scale (device pixels per
    // logical pixel) and converted with the primary screen's height.
    static std::optional<TypingSpot> fromElement(const FocusedElement &element,
                                                 qreal primaryHeight, qreal scale = 1.0);

    // y-down rectangle → y-up window-screen rectangle; none when the height of the primary
    // screen is not above 0, x or y is not finite, or the height is negative or not a number.
    static std::optional<QRectF> cocoaRect(const QRectF &rect, qreal primaryHeight);

    // The one conversion between the y-down and the y-up space (its own inverse).
    static QRectF flipped(const QRectF &rect, qreal primaryHeight);

    // The bottom edge of the primary screen in Qt's y-down space (its height when it sits at
    // the top), 0 without a screen.
    static qreal primaryHeight();

    // Reads the focused element; finishes on the main thread. None without accessibility.
    static QFuture<std::optional<TypingSpot>> current();
};
