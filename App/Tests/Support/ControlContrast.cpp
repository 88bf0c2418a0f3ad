/*
 * Measures contrast on rendered pixels: the style says where a title, handle or track lies, that
 * area is mapped into the window's picture, and the shades found there are compared. Mapping also
 * drops areas that are mostly hidden, which are then left unjudged. The two icon measures stand
 * apart from this and work on images alone, one on colour after blending with a panel, the other
 * on opacity only.
 */
#include "ControlContrast.h"

#include "TextContrast.h"

#include <QComboBox>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The commonest shade within `rect`, shades grouped eight levels a channel.
QColor commonest(const QImage &image, const QRect &rect)
{
    // The sums keep the full values of the grouped pixels, so the answer is their mean and not the
    // rounded shade of the group. They are 64 bits wide because 255 a pixel would overflow an int
    // after some 8.4 million pixels.
    struct Bin
    {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<int, Bin> bins;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Five bits a channel make the key: (255, 128, 7) and (250, 130, 0) both give 31, 16
            // and 0, that is 32256, and share a bin. Slight gradients thus count as one fill,
            // though 127 and 128 still fall on two sides of a border.
            Bin &bin = bins[(qRed(pixel) >> 3) << 10 | (qGreen(pixel) >> 3) << 5 | (qBlue(pixel) >> 3)];
            ++bin.count;
            bin.red += qRed(pixel);
            bin.green += qGreen(pixel);
            bin.blue += qBlue(pixel);
        }
    }
    const Bin *most = nullptr;
    for (const Bin &bin : bins)
        if (!most || bin.count > most->count)
            most = &bin;
    // No pixel of `rect` lies in the image; the colour returned is invalid. Otherwise the bin
    // holds at least one pixel and the division below is sound.
    if (!most)
        return {};
    return QColor(int(most->red / most->count), int(most->green / most->count), int(most->blue / most->count));
}

// The shade within `rect` that stands out most from `fill`.
QColor strongest(const QImage &image, const QRect &rect, const QColor &fill)
{
    // Starting at the fill with a ratio of 1 means that an area of one shade returns the fill
    // itself, which the callers then report as having no contrast.
    QColor best = fill;
    double most = 1;
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double ratio = TextContrast::ratio(pixel, fill);
            if (ratio > most)
                most = ratio, best = pixel;
        }
    }
    return best;
}

// `rect` in `widget`'s coordinates as pixels of its window's picture, cut to what its ancestors
// let show.
QRect inPicture(const QWidget *widget, const QRect &rect, double scale)
{
    QRect shown(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
    // Each ancestor below the window cuts the rectangle, so a control scrolled partly out of its
    // viewport keeps just its visible part. The window's own bounds are applied after the loop,
    // which stops before reaching it.
    for (const QWidget *at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget())
        shown &= QRect(at->mapTo(at->window(), QPoint()), at->size());
    shown &= widget->window()->rect();
    // Less than half left is too little to judge by. Of 100 by 20, a visible 45 by 20 is dropped
    // and 50 by 20 is kept. Callers must treat the empty rectangle as "skip".
    if (shown.width() * shown.height() * 2 < rect.width() * rect.height())
        return {};
    // Widget coordinates are logical, the picture's are device pixels: at a scale of 1.5, left 11
    // becomes 16, the fraction cut off.
    return QRect(QPoint(int(shown.left() * scale), int(shown.top() * scale)),
                 QSize(int(shown.width() * scale), int(shown.height() * scale)));
}

QString shades(const QColor &mark, const QColor &under)
{
    return QStringLiteral("%1 on %2").arg(mark.name(), under.name());
}

void checkTitle(const QWidget *control, const QString &text, const QRect &area, const QImage &picture,
                QList<LayoutFault> &faults)
{
    const QRect pixels = inPicture(control, area, picture.devicePixelRatio());
    if (text.trimmed().isEmpty() || pixels.isEmpty())
        return;
    // Fill and title come from the same area, which works as long as the fill covers more of it
    // than any one shade of the letters.
    const QColor fill = commonest(picture, pixels);
    const QColor title = strongest(picture, pixels, fill);
    const double ratio = TextContrast::ratio(title, fill);
    // The small addition lets a ratio of exactly 3 pass despite floating-point rounding. One of
    // 2.996 still fails, though its message reads 3.00.
    if (ratio + 1e-6 < 3.0)
        faults << LayoutFault{QStringLiteral("disabled title contrast %1:1 is below 3.0:1").arg(ratio, 0, 'f', 2),
                              LayoutFault::objectPath(control), text, QStringLiteral("title area %1").arg(LayoutFault::size(area.size())),
                              shades(title, fill)};
}

void checkButton(const QPushButton *button, const QImage &picture, QList<LayoutFault> &faults)
{
    if (button->isEnabled() || button->isFlat())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    checkTitle(button, button->text(), area, picture, faults);
}

void checkComboBox(const QComboBox *combo, const QImage &picture, QList<LayoutFault> &faults)
{
    // An editable combo box shows its text in a line edit of its own, not as a title drawn on the
    // button's fill.
    if (combo->isEnabled() || combo->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.frame = combo->hasFrame();
    const QRect area = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    checkTitle(combo, combo->currentText(), area, picture, faults);
}

void checkScrollBar(const QScrollBar *bar, const QImage &picture, QList<LayoutFault> &faults)
{
    // Without a range there is nothing to scroll, and no handle position to measure.
    if (bar->maximum() <= bar->minimum())
        return;
    // The style works out the handle from these values: its length follows from the page step
    // against the whole range, its place from the slider position. A value left out would move the
    // areas sampled below away from what was painted.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // initFrom() fills in the state common to all widgets and knows nothing of orientation, which
    // styles may read from this flag.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    QStyle *style = bar->style();
    const QRect slider = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QRect before = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubPage, bar);
    const QRect after = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, bar);
    const bool horizontal = bar->orientation() == Qt::Horizontal;
    const auto length = [horizontal](const QRect &rect) { return horizontal ? rect.width() : rect.height(); };
    // At either end of the range one stretch has no length, so the longer one is taken: with the
    // bar at its minimum that is the one after the handle.
    const QRect page = length(before) >= length(after) ? before : after;
    if (length(page) < 6 || length(slider) < 6)
        return;
    // The middle of the handle, and the middle of the longer stretch of track beside it.
    const auto middle = [](const QRect &rect) {
        // Cutting a third from each side keeps borders, rounded ends and neighbouring parts out of
        // the sample: a handle of 12 by 90 is read in its middle 4 by 30.
        return rect.adjusted(rect.width() / 3, rect.height() / 3, -rect.width() / 3, -rect.height() / 3);
    };
    const double scale = picture.devicePixelRatio();
    const QRect handlePixels = inPicture(bar, middle(slider), scale);
    const QRect trackPixels = inPicture(bar, middle(page), scale);
    if (handlePixels.isEmpty() || trackPixels.isEmpty())
        return;
    const QColor handle = commonest(picture, handlePixels);
    const QColor track = commonest(picture, trackPixels);
    const double ratio = TextContrast::ratio(handle, track);
    if (ratio + 1e-6 < 3.0)
        faults << LayoutFault{QStringLiteral("scroll bar handle contrast %1:1 is below 3.0:1").arg(ratio, 0, 'f', 2),
                              LayoutFault::objectPath(bar), QString(),
                              QStringLiteral("handle %1, track %2").arg(LayoutFault::size(slider.size()),
                                                                        LayoutFault::size(page.size())),
                              shades(handle, track)};
}

void checkMenu(const QMenu *menu, const QImage &picture, QList<LayoutFault> &faults)
{
    // Disabled actions stay in, unlike in the button and combo box rules, which look at nothing
    // else.
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().trimmed().isEmpty())
            continue;
        const QRect area = menu->actionGeometry(action);
        const QRect pixels = inPicture(menu, area, picture.devicePixelRatio());
        if (pixels.isEmpty())
            continue;
        // The background is read from each item's own area, so a highlighted item is measured
        // against its highlight and not against the rest of the menu.
        const QColor back = commonest(picture, pixels);
        const QColor text = strongest(picture, pixels, back);
        const double ratio = TextContrast::ratio(text, back);
        if (ratio + 1e-6 < 4.5)
            faults << LayoutFault{QStringLiteral("menu text contrast %1:1 is below 4.5:1").arg(ratio, 0, 'f', 2),
                                  LayoutFault::objectPath(menu), action->text(),
                                  QStringLiteral("item %1 at %2,%3%4")
                                      .arg(LayoutFault::size(area.size()))
                                      .arg(area.x())
                                      .arg(area.y())
                                      .arg(action->isEnabled() ? QString() : QStringLiteral(", cannot be chosen")),
                                  shades(text, back)};
    }
}

// Lays the icon on the panel by its alpha: a black pixel at half opacity on white becomes middle
// grey. The result is opaque, so its pixels can be compared as plain shades.
QImage onPanel(const QImage &icon, const QColor &panel)
{
    QImage flat(icon.size(), QImage::Format_RGB32);
    flat.fill(panel);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            const double a = pixel.alphaF();
            flat.setPixelColor(x, y, QColor::fromRgbF(float(pixel.redF() * a + panel.redF() * (1 - a)),
                                                      float(pixel.greenF() * a + panel.greenF() * (1 - a)),
                                                      float(pixel.blueF() * a + panel.blueF() * (1 - a))));
        }
    return flat;
}

} // namespace

QList<LayoutFault> ControlContrast::find(QWidget *root, const QImage &picture)
{
    QList<LayoutFault> faults;
    if (!root || picture.isNull())
        return faults;
    // `picture` must keep its device pixel ratio, as QWidget::grab() sets it; the areas are scaled
    // by it, and a wrong one would sample other parts of the window.
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        if (const auto *button = qobject_cast<const QPushButton *>(widget))
            checkButton(button, picture, faults);
        else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            checkComboBox(combo, picture, faults);
        else if (const auto *bar = qobject_cast<const QScrollBar *>(widget))
            checkScrollBar(bar, picture, faults);
        else if (const auto *menu = qobject_cast<const QMenu *>(widget))
            checkMenu(menu, picture, faults);
    }
    return faults;
}

double ControlContrast::iconContrast(const QImage &icon, const QColor &panel)
{
    const QImage image = icon.convertToFormat(QImage::Format_ARGB32);
    const QImage flat = onPanel(image, panel);
    // Only the most opaque pixels: the shade the icon is drawn in, not its antialiased edge.
    int opaque = 0;
    // The limit follows the icon's own highest alpha, so an icon drawn half transparent is
    // measured too: with a highest alpha of 128, pixels of 123 and up count. A fully transparent
    // icon leaves this at 0 and no pixel is counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque = std::max(opaque, qAlpha(image.pixel(x, y)));
    struct Count
    {
        int count = 0;
        QColor shade;
    };
    QHash<QRgb, Count> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (opaque > 0 && qAlpha(image.pixel(x, y)) >= opaque - 5) {
                // Exact blended shades are counted here, without the grouping that commonest()
                // does.
                Count &count = counts[flat.pixel(x, y)];
                ++count.count;
                count.shade = flat.pixelColor(x, y);
            }
    const Count *most = nullptr;
    for (const Count &count : counts)
        if (!most || count.count > most->count)
            most = &count;
    // An icon with nothing painted gets 1, the ratio of a colour to itself.
    return most ? TextContrast::ratio(most->shade, panel) : 1.0;
}

double ControlContrast::shapeDifference(const QImage &a, const QImage &b)
{
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    // Icons of different sizes are not scaled to match; they count as wholly different.
    if (first.size() != second.size())
        return 1;
    int either = 0;
    int one = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            // A pixel counts as painted from about half opacity, whatever its colour, so faint
            // antialiased edges do not make two equal shapes differ.
            const bool inFirst = qAlpha(first.pixel(x, y)) >= 128;
            const bool inSecond = qAlpha(second.pixel(x, y)) >= 128;
            either += inFirst || inSecond;
            one += inFirst != inSecond;
        }
    // If each icon paints 100 pixels and they share 90, `either` is 110 and `one` is 20, which
    // gives about 0.18. Two blank icons count as the same shape, which also avoids dividing by
    // zero.
    return either ? double(one) / either : 0;
}
