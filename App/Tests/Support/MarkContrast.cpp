/*
 * Measures the contrast of small marks from rendered pixels. find() picks the help links, round
 * checks and progress bars among the shown widgets, and check() maps their areas into the picture,
 * has measure() compare the strongest pixel with the surrounding shade, and reports a widget once
 * if its weakest area falls below 3:1. Areas that are not wholly in sight are skipped, so an empty
 * result does not prove that everything was measured.
 */
#include "MarkContrast.h"

#include "TextContrast.h"

#include "Surfaces/HelpLink.h"
#include "Surfaces/RoundCheck.h"

#include <QPainter>
#include <QProgressBar>

#include <algorithm>
#include <optional>

namespace {

struct Shades
{
    QColor mark;
    QColor under;
};

// The commonest shade of the band `band` pixels wide around `outside`.
QColor around(const QImage &picture, const QRect &outside, int band)
{
    const QRect widened = outside.adjusted(-band, -band, band, band) & picture.rect();
    QImage ring = picture.copy(widened).convertToFormat(QImage::Format_RGB32);
    // The rectangles here count real pixels. Without this reset, a picture with a device pixel
    // ratio of 2 would have the painter double the position and size of the fill.
    ring.setDevicePixelRatio(1);
    // The widget itself is painted over in a shade that no window shows, which is left out.
    const QColor left(Qt::magenta);
    QPainter(&ring).fillRect(outside.translated(-widened.topLeft()), left);
    return TextContrast::background(ring, ring.rect(), left);
}

Shades measure(const QImage &picture, const QRect &area, const QRect &outside, int band)
{
    Shades shades{QColor(), around(picture, outside, band)};
    if (!shades.under.isValid())
        return shades;
    // Starting from the surrounding shade means that an area with nothing visible in it keeps that
    // shade as its mark and is reported, instead of ending up with no colour.
    shades.mark = shades.under;
    double most = 1;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const double ratio = TextContrast::ratio(pixel, shades.under);
            if (ratio > most)
                most = ratio, shades.mark = pixel;
        }
    }
    return shades;
}

// `rect` in `widget`'s coordinates as pixels of its window's picture; empty unless all of it
// shows.
QRect inPicture(const QWidget *widget, const QRect &rect, double scale)
{
    const QRect placed(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
    QRect shown = placed & widget->window()->rect();
    // A widget is clipped by its ancestors as well as by the window, so one that is partly
    // scrolled out of a view no longer equals its placed rectangle and is left out.
    for (const QWidget *at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget())
        shown &= QRect(at->mapTo(at->window(), QPoint()), at->size());
    if (shown != placed)
        return {};
    // Fractions are dropped: at a scale of 1.5, a left of 5 becomes 7 and a width of 15 becomes
    // 22.
    return QRect(QPoint(int(shown.left() * scale), int(shown.top() * scale)),
                 QSize(int(shown.width() * scale), int(shown.height() * scale)));
}

void check(const QWidget *widget, const QString &what, const QList<QRect> &areas, const QImage &picture,
           QList<LayoutFault> &faults)
{
    const double scale = picture.devicePixelRatio();
    const QRect outside = inPicture(widget, widget->rect(), scale);
    if (outside.isEmpty())
        return;
    // The weakest of the areas: each of them must stand out.
    std::optional<Shades> weakest;
    double least = 0;
    for (const QRect &area : areas) {
        const QRect pixels = inPicture(widget, area, scale);
        if (pixels.isEmpty())
            continue;
        // The band is three logical pixels wide and never under two real ones: 3 at a scale of 1,
        // 6 at a scale of 2.
        const Shades shades = measure(picture, pixels, outside, qMax(2, int(3 * scale)));
        if (!shades.under.isValid())
            continue;
        const double ratio = TextContrast::ratio(shades.mark, shades.under);
        if (!weakest || ratio < least)
            weakest = shades, least = ratio;
    }
    // The small allowance lets a ratio of 3.0 pass when rounding leaves it a hair below.
    if (weakest && least + 1e-6 < 3.0)
        faults << LayoutFault{QStringLiteral("%1 contrast %2:1 is below 3.0:1").arg(what).arg(least, 0, 'f', 2),
                              LayoutFault::objectPath(widget), widget->accessibleName(),
                              QStringLiteral("widget %1").arg(LayoutFault::size(widget->size())),
                              QStringLiteral("%1 on %2").arg(weakest->mark.name(), weakest->under.name())};
}

// The stretches of a bar's track that show no fill.
QList<QRect> emptyTrack(const QProgressBar *bar)
{
    const QRect whole = bar->rect();
    // The shortest stretch worth measuring is a tenth of the bar and at least 4 pixels, so 20 for
    // a bar 200 wide.
    const int end = qMax(4, whole.width() / 10);
    const bool reversed = bar->layoutDirection() == Qt::RightToLeft;
    // Stretches are given as if the bar filled from the left and are mirrored for right-to-left
    // layouts: in a bar 100 wide, the stretch from 70 to 99 moves to 0 to 29.
    const auto from = [&](int left, int width) {
        QRect stretch(left, whole.top(), width, whole.height());
        if (reversed)
            stretch.moveLeft(whole.width() - stretch.right() - 1);
        return stretch;
    };
    // Qt shows a bar whose minimum and maximum are both 0 as busy. Both ends are handed over
    // because check() keeps the weaker one, so an end covered by the running stretch cannot hide
    // the bare one.
    if (bar->minimum() == 0 && bar->maximum() == 0)
        return {from(0, end), from(whole.width() - end, end)};
    const double span = double(bar->maximum()) - bar->minimum();
    // A value outside the range, such as the one below the minimum that a reset bar holds, is
    // clamped, and a bar without a span counts as unfilled.
    const double share = span > 0 ? std::clamp((double(bar->value()) - bar->minimum()) / span, 0.0, 1.0) : 0.0;
    // Past the fill and its rounded end.
    const int filled = int(whole.width() * share) + whole.height();
    // A bar 200 wide and 8 tall at half its range has 108 pixels set aside and 92 left to measure.
    // At 95 percent only 2 are left, under the 20 needed, so nothing is checked.
    if (whole.width() - filled < end)
        return {};
    return {from(filled, whole.width() - filled)};
}

} // namespace

QList<LayoutFault> MarkContrast::find(QWidget *root, const QImage &picture)
{
    QList<LayoutFault> faults;
    if (!root || picture.isNull())
        return faults;
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (qobject_cast<const HelpLink *>(widget))
            check(widget, QStringLiteral("help mark"), {widget->rect()}, picture, faults);
        else if (qobject_cast<const RoundCheck *>(widget))
            check(widget, QStringLiteral("round check"), {widget->rect()}, picture, faults);
        else if (const auto *bar = qobject_cast<const QProgressBar *>(widget))
            check(widget, QStringLiteral("progress track"), emptyTrack(bar), picture, faults);
    }
    return faults;
}
