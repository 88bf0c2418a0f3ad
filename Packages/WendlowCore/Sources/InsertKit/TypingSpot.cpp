/*
 * Turns one reading of the focused element into the place where the user types. current checks
 * access, fetches the reading and passes it to fromElement, which tries the caret first and the
 * element's frame second. Either rectangle is divided by the scale and then flipped to y-up by
 * cocoaRect; one that fails a check on the way is dropped in favour of the next choice, or of
 * none.
 */
#include "TypingSpot.h"

#include "AccessibilityAccess.h"
#include "FocusTracker.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

QRectF logical(const QRect &rect, qreal scale)
{
    // A scale of 0 or less would divide badly, so it counts as 1.
    const qreal s = scale > 0 ? scale : 1.0;
    return QRectF(rect.x() / s, rect.y() / s, rect.width() / s, rect.height() / s);
}

bool isLineBreak(const std::optional<QString> &character)
{
    return character && (*character == QStringLiteral("\n") || *character == QStringLiteral("\r")
                         || *character == QStringLiteral("\u2028"));
}

// The caret as a one-pixel-wide rectangle beside the character next to it: an empty range has no
// extents of its own.
std::optional<QRect> caretBounds(const FocusedElement &element)
{
    // A real selection has extents of its own, and they are returned whole rather than narrowed to
    // one pixel.
    if (element.selectionLength > 0 && element.selectionBounds)
        return element.selectionBounds;
    const auto usable = [](const std::optional<QRect> &r) {
        // Only both coordinates being negative rules a rectangle out; a single negative one is
        // normal on a screen left of or above the primary one.
        return r && r->height() > 0 && r->width() >= 0 && !(r->x() < 0 && r->y() < 0);
    };
    // After a line break the caret stands on the next line, so the right edge of the break would
    // be the wrong place; the character at the caret is used instead.
    if (usable(element.characterBeforeBounds) && !isLineBreak(element.characterBefore)) {
        const QRect &r = *element.characterBeforeBounds;
        // A character at x 100 with width 8 puts the caret at x 108.
        return QRect(r.x() + r.width(), r.y(), 1, r.height());
    }
    if (usable(element.characterAtBounds)) {
        const QRect &r = *element.characterAtBounds;
        return QRect(r.x(), r.y(), 1, r.height());
    }
    return std::nullopt;
}

} // namespace

QRectF TypingSpot::flipped(const QRectF &rect, qreal primaryHeight)
{
    // With a height of 1080, a rectangle at y 100 that is 20 high lands at 960; flipping that
    // again gives 100.
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

std::optional<QRectF> TypingSpot::cocoaRect(const QRectF &rect, qreal primaryHeight)
{
    // Written as a negated comparison so that a height that is not a number is refused as well.
    if (!(primaryHeight > 0) || !std::isfinite(rect.x()) || !std::isfinite(rect.y())
        || std::isnan(rect.height()) || rect.height() < 0)
        return std::nullopt;
    return flipped(rect, primaryHeight);
}

std::optional<TypingSpot> TypingSpot::fromElement(const FocusedElement &element, qreal primaryHeight,
                                                  qreal scale)
{
    if (!element.present)
        return std::nullopt;
    if (element.selectionStart) {
        if (const auto bounds = caretBounds(element)) {
            const QRectF r = logical(*bounds, scale);
            // A flat rectangle or one exactly at the origin is not taken for a caret; the frame
            // below is tried instead.
            if (r.height() > 1 && !(r.x() == 0 && r.y() == 0)) {
                if (const auto converted = cocoaRect(r, primaryHeight))
                    return TypingSpot{*converted, Kind::caret};
            }
        }
    }
    if (element.frame) {
        const QRectF r = logical(*element.frame, scale);
        if (r.width() > 4 && r.height() > 4) {
            if (const auto converted = cocoaRect(r, primaryHeight))
                return TypingSpot{*converted, Kind::field};
        }
    }
    return std::nullopt;
}

qreal TypingSpot::primaryHeight()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The 0 makes cocoaRect refuse every rectangle, so no spot is reported.
    if (!primary)
        return 0;
    const QRect geometry = primary->geometry();
    return geometry.y() + geometry.height();
}

QFuture<std::optional<TypingSpot>> TypingSpot::current()
{
    return AccessibilityAccess::trusted()
        .then(&FocusTracker::shared(),
              [](bool trusted) {
                  // Both branches must return a future of the same type; unwrap below flattens the
                  // nested one.
                  if (!trusted)
                      return QtFuture::makeReadyFuture(std::optional<TypingSpot>());
                  return FocusTracker::shared().focusedElement().then(
                      &FocusTracker::shared(), [](const FocusedElement &element) {
                          const QScreen *primary = QGuiApplication::primaryScreen();
                          const qreal scale = primary ? primary->devicePixelRatio() : 1.0;
                          return fromElement(element, primaryHeight(), scale);
                      });
              })
        .unwrap();
}
