/*
 * Converts between a panel's position and its distance from the bottom-right corner, and reads and
 * writes that distance as text. For a whole-number offset that needs no clamping, offsetOf gives
 * back what place was given.
 */
#include "Shell/FloatingButtonPlacement.h"

#include <QRegularExpression>

#include <cmath>

namespace FloatingButtonPlacement {

QSizeF parseOffset(const std::optional<QString> &stored)
{
    if (!stored)
        return QSizeF(defaultDistance, defaultDistance);
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*,\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(*stored);
    if (!match.hasMatch())
        return QSizeF(0, 0);
    // A number such as 1e999 fits the pattern but overflows to infinity, hence the check for
    // finite values.
    const double width = match.captured(1).toDouble();
    const double height = match.captured(2).toDouble();
    if (!std::isfinite(width) || !std::isfinite(height))
        return QSizeF(0, 0);
    return QSizeF(width, height);
}

QString offsetText(const QSizeF &offset)
{
    return QStringLiteral("{%1, %2}").arg(QString::number(offset.width(), 'g', 12), QString::number(offset.height(), 'g', 12));
}

QPoint place(const QRect &visible, const QSize &panel, const QSizeF &offset)
{
    // Adds the width because QRect::right() is one less than the true edge. With a 1920 × 1040
    // area at 0, 0, a 200 × 56 panel and offsets of 24, the corner is 1696, 960.
    const double right = visible.x() + visible.width();
    const double bottom = visible.y() + visible.height();
    double x = right - panel.width() - offset.width();
    double y = bottom - panel.height() - offset.height();
    // Left before right, bottom before top: for a panel larger than the frame the right and top
    // edges win.
    x = std::max(x, double(visible.x()));
    x = std::min(x, right - panel.width());
    y = std::min(y, bottom - panel.height());
    y = std::max(y, double(visible.y()));
    return QPoint(int(std::lround(x)), int(std::lround(y)));
}

QSizeF offsetOf(const QRect &visible, const QRect &panel)
{
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    return QSizeF(right - (panel.x() + panel.width()), bottom - (panel.y() + panel.height()));
}

QRect resized(const QRect &frame, double width)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(width > 0) || std::abs(width - frame.width()) <= 0.5)
        return frame;
    // Rounds up so the content is not cut off: a frame at x 1000, 200 wide, asked for 230.2
    // becomes 231 wide at x 969.
    const int newWidth = int(std::ceil(width));
    const int right = frame.x() + frame.width();
    return QRect(right - newWidth, frame.y(), newWidth, frame.height());
}

} // namespace FloatingButtonPlacement
