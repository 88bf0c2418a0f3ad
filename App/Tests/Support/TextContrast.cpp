/*
 * Measures how well text stands out from what is really painted behind it. For each shown widget,
 * find asks itemsOf for its pieces of text with an estimated rectangle, font and colour, and
 * visiblePart cuts the rectangle to what can be seen. background then reads the commonest shade
 * there from the picture, over blends the text colour onto it, and ratio compares the two. A ratio
 * under the limit for the font's size becomes a fault. No state is kept between calls, so the
 * result depends on the widgets and the picture matching each other.
 */
#include "TextContrast.h"

#include "Surfaces/BrandStyle.h"
#include "Surfaces/PaintedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <cmath>

namespace {

// Turns one sRGB channel, from 0 to 1, into linear light, because luminance can only be summed
// linearly. A value of 0.5 takes the power branch and gives about 0.214.
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part, which is why
// find blends the text colour first.
double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Paints one colour on another. The alpha of the lower one is ignored and the result is opaque:
// black at alpha 0.5 over white gives 0.5 in each channel.
QColor over(const QColor &top, const QColor &bottom)
{
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white.
int distance(QRgb a, const QColor &b)
{
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// A piece of text to check: where it is drawn, in what font and colour.
struct TextItem
{
    const QWidget *widget;
    QString text;
    QRect rect;
    QFont font;
    QColor colour;
};

// Text larger than its area is cut to the area first. Left and right are swapped in a
// right-to-left layout, as the style does when it paints.
QRect alignedText(const QWidget *widget, const QRect &area, const QSize &text, Qt::Alignment alignment)
{
    return QStyle::alignedRect(widget->layoutDirection(), alignment, text.boundedTo(area.size()), area);
}

// Estimates where each supported kind of widget draws its text and in what colour. A widget of
// another kind, or one without text to show, gives an empty list.
QList<TextItem> itemsOf(const QWidget *widget)
{
    QList<TextItem> items;
    // What a widget says it paints comes before the guesses by type and replaces them. It also
    // comes before the enabled test, so a disabled widget that reports its runs is still measured.
    if (const auto *painted = dynamic_cast<const PaintedText *>(widget)) {
        for (const PaintedTextRun &run : painted->paintedText())
            items << TextItem{widget, run.text, run.rect.intersected(widget->rect()), run.font, run.colour};
        return items;
    }
    if (!widget->isEnabled())
        return items;
    const QPalette palette = widget->palette();
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return items;
        const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                           -label->margin());
        // The size hint covers the frame and margins too, so what lies outside the area is taken
        // off. For a label 100 wide with an area 92 wide, a hint of 68 leaves 60 for the text.
        QSize text = label->sizeHint() - (label->size() - area.size()).expandedTo(QSize());
        // A wrapped text is taken to fill the width of the area, and only its height follows from
        // the wrapping.
        if (label->wordWrap())
            text = QSize(area.width(), label->heightForWidth(label->width()) - (label->height() - area.height()));
        items << TextItem{widget, label->text(), alignedText(label, area, text, label->alignment()), label->font(),
                          palette.color(label->foregroundRole())};
    } else if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        if (button->text().isEmpty())
            return items;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The flag keeps the shortcut's ampersand out of the measurement: "&Save" is as wide as
        // "Save".
        const QSize text(metrics.size(Qt::TextShowMnemonic, button->text()));
        // The style paints a prominent button's title white on the brand blue.
        const QColor colour = BrandStyle::isProminent(button) ? QColor(Qt::white) : palette.color(QPalette::ButtonText);
        items << TextItem{widget, button->text(), alignedText(button, area, text, Qt::AlignCenter), button->font(),
                          colour};
    } else if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget)) {
        // Both types derive from QAbstractButton, so the cast holds for either of them.
        const auto *button = static_cast<const QAbstractButton *>(widget);
        if (button->text().isEmpty())
            return items;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const auto element = qobject_cast<const QCheckBox *>(widget) ? QStyle::SE_CheckBoxContents
                                                                      : QStyle::SE_RadioButtonContents;
        const QRect area = button->style()->subElementRect(element, &option, button);
        const QSize text(metrics.size(Qt::TextShowMnemonic, button->text()));
        items << TextItem{widget, button->text(), alignedText(button, area, text, Qt::AlignLeft | Qt::AlignVCenter),
                          button->font(), palette.color(QPalette::WindowText)};
    } else if (const auto *tool = qobject_cast<const QToolButton *>(widget)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return items;
        const QSize text(metrics.size(Qt::TextShowMnemonic, tool->text()));
        const QRect area = tool->rect();
        // Text beside an icon is centred in what the icon leaves: with an icon 16 wide in a button
        // 100 wide, the area starts at 20 and is 80 wide. In other cases the whole button is the
        // area.
        const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull();
        const QRect shown = beside ? alignedText(tool, area.adjusted(tool->iconSize().width() + 4, 0, 0, 0), text,
                                                 Qt::AlignCenter)
                                   : alignedText(tool, area, text, Qt::AlignCenter);
        items << TextItem{widget, tool->text(), shown, tool->font(), palette.color(QPalette::ButtonText)};
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        const bool placeholder = edit->text().isEmpty();
        const QString text = placeholder ? edit->placeholderText() : edit->text();
        // An echo mode other than Normal is passed over, even when only the placeholder would
        // show.
        if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
            return items;
        const QRect area = edit->contentsRect().adjusted(4, 2, -4, -2);
        const QSize size(metrics.horizontalAdvance(text), metrics.height());
        items << TextItem{widget, text, alignedText(edit, area, size, edit->alignment()), edit->font(),
                          palette.color(placeholder ? QPalette::PlaceholderText : QPalette::Text)};
    } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        if (combo->currentText().isEmpty())
            return items;
        // The place of the edit field can depend on the frame and on whether the box is editable,
        // so both are set beyond what initFrom copies.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect area =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QSize size(metrics.horizontalAdvance(combo->currentText()), metrics.height());
        // An editable box shows its text in a line edit, hence the Text role; otherwise it is
        // painted like a button.
        items << TextItem{widget, combo->currentText(),
                          alignedText(combo, area, size, Qt::AlignLeft | Qt::AlignVCenter), combo->font(),
                          palette.color(combo->isEditable() ? QPalette::Text : QPalette::ButtonText)};
    }
    return items;
}

// The part of `rect` (in `widget`'s coordinates) that its ancestors let show, in the window's
// coordinates.
QRect visiblePart(const QWidget *widget, const QRect &rect)
{
    // Each ancestor is mapped to the window before the cut, so that all rectangles share one
    // coordinate system. Text that starts at 90 and is 40 wide keeps 10 in a parent that ends at
    // 100. Nothing left gives an empty rectangle.
    QRect shown(widget->mapTo(widget->window(), rect.topLeft()), rect.size());
    for (const QWidget *at = widget->parentWidget(); at && !at->isWindow(); at = at->parentWidget())
        shown &= QRect(at->mapTo(at->window(), QPoint()), at->size());
    return shown & widget->window()->rect();
}

bool isLarge(const QFont &font)
{
    // QFontInfo gives pixels also for a font set in points, where the font's own pixel size is -1.
    const int pixels = QFontInfo(font).pixelSize();
    return pixels >= 18 || (font.weight() >= QFont::Bold && pixels >= 14);
}

} // namespace

// The order of the arguments does not matter. The 0.05 keeps the divisor above zero: white and
// black give 1.05 / 0.05 = 21, equal colours give 1.
double TextContrast::ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Returns the average of the fullest group of shades. The colour is invalid when the rectangle
// misses the image or holds nothing but pixels close to the text colour.
QColor TextContrast::background(const QImage &image, const QRect &rect, const QColor &text)
{
    // Shades are grouped eight levels a channel, so that a gradient counts as one background;
    // text drawn with some transparency takes a little of what is under it.
    struct Bin
    {
        int count = 0;
        qint64 red = 0, green = 0, blue = 0;
    };
    QHash<int, Bin> bins;
    // The more transparent the text, the farther its painted pixels lie from its nominal colour,
    // so the limit grows: 24 for opaque text, 406 at alpha 0.5.
    const int near = 24 + int((1.0 - text.alphaF()) * 255 * 3);
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (distance(pixel, text) <= near)
                continue;
            // The key packs the upper five bits of each channel: 200, 100, 50 becomes 25, 12, 6
            // and so 25990. The sums keep the full values, so the average is finer than the
            // grouping.
            Bin &bin = bins[(qRed(pixel) >> 3) << 10 | (qGreen(pixel) >> 3) << 5 | (qBlue(pixel) >> 3)];
            ++bin.count;
            bin.red += qRed(pixel);
            bin.green += qGreen(pixel);
            bin.blue += qBlue(pixel);
        }
    }
    // The pointer stays valid because nothing is added to the hash after this. On a tie the first
    // group met wins, and QHash promises no order.
    const Bin *commonest = nullptr;
    for (const Bin &bin : bins) {
        if (!commonest || bin.count > commonest->count)
            commonest = &bin;
    }
    if (!commonest)
        return {};
    // A group exists only once a pixel was counted in it, so the count is at least 1.
    return QColor(int(commonest->red / commonest->count), int(commonest->green / commonest->count),
                  int(commonest->blue / commonest->count));
}

QList<LayoutFault> TextContrast::find(QWidget *root, const QImage &picture)
{
    QList<LayoutFault> faults;
    if (!root || picture.isNull())
        return faults;
    const double scale = picture.devicePixelRatio();
    for (const QWidget *widget : LayoutFault::shownWidgets(root)) {
        for (const TextItem &item : itemsOf(widget)) {
            if (item.text.trimmed().isEmpty() || item.rect.isEmpty())
                continue;
            // An item of 100 by 20 is dropped when 100 by 9 of it shows, and kept at 100 by 10.
            const QRect shown = visiblePart(widget, item.rect);
            // Scrolled out of view, or mostly so: another state shows it.
            if (shown.width() * shown.height() * 2 < item.rect.width() * item.rect.height())
                continue;
            // Widgets measure in logical pixels and the picture in device pixels: at a ratio of 2,
            // a rectangle at 10,20 of 50 by 12 is read at 20,40 as 100 by 24.
            const QRect pixels(QPoint(int(shown.left() * scale), int(shown.top() * scale)),
                               QSize(int(shown.width() * scale), int(shown.height() * scale)));
            const QColor back = background(picture, pixels, item.colour);
            // Without a background there is nothing to compare with, so no fault is recorded.
            if (!back.isValid())
                continue;
            const QColor text = over(item.colour, back);
            const double needed = isLarge(item.font) ? 3.0 : 4.5;
            const double contrast = ratio(text, back);
            // The small allowance keeps rounding from failing a ratio that lies on the limit. The
            // message rounds to two places, so 4.496 is reported as 4.50. The size reported is
            // that of the whole item, the position that of its visible part in the window.
            if (contrast + 1e-6 < needed)
                faults << LayoutFault{QStringLiteral("text contrast %1:1 is below %2:1")
                                          .arg(contrast, 0, 'f', 2)
                                          .arg(needed, 0, 'f', 1),
                                      LayoutFault::objectPath(widget), item.text,
                                      QStringLiteral("text rectangle %1 at %2,%3, font %4 px, weight %5")
                                          .arg(LayoutFault::size(item.rect.size()))
                                          .arg(shown.x())
                                          .arg(shown.y())
                                          .arg(QFontInfo(item.font).pixelSize())
                                          .arg(int(item.font.weight())),
                                      QStringLiteral("text %1 on %2").arg(item.colour.name(QColor::HexArgb), back.name())};
        }
    }
    return faults;
}
