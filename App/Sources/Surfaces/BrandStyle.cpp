/*
 * Replaces Fusion's drawing and measuring of buttons, combo boxes, fields, check marks and scroll
 * bars, and hands the rest to the base style. Qt calls the overrides (drawControl,
 * drawComplexControl, drawPrimitive and the size and rectangle queries), which sort by element and
 * pass the work to private draw helpers. What a widget wants beyond its type is kept on the widget
 * itself, in the dynamic properties "prominent", "fieldBox" and "controlSize", so the style object
 * holds no state per widget. Measuring and drawing use the same padding and arrow constants: a
 * change to sizeFromContents() needs the matching change in subElementRect() and the draw helpers,
 * or titles are cut or sit off centre.
 */
#include "Surfaces/BrandStyle.h"

#include "Surfaces/Brand.h"
#include "Surfaces/TextTone.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

bool hasMenu(const QStyleOptionButton &button)
{
    return button.features & QStyleOptionButton::HasMenu;
}

bool isFlat(const QStyleOptionButton &button)
{
    return button.features & QStyleOptionButton::Flat;
}

// A tool button with a title that opens its menu on a click ("Merge Selected").
const QStyleOptionToolButton *titledMenuButton(const QStyleOption *option)
{
    const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    // The cast gives null for a missing option or one of another type, so that test has to come
    // first.
    if (!tool || tool->text.isEmpty() || tool->toolButtonStyle == Qt::ToolButtonIconOnly)
        return nullptr;
    // MenuButtonPopup means a separate arrow section beside a button with its own action; such a
    // button stays with the base style.
    const bool menu = (tool->features & QStyleOptionToolButton::HasMenu)
        && !(tool->features & QStyleOptionToolButton::MenuButtonPopup);
    return menu ? tool : nullptr;
}

int padding(const QWidget *widget)
{
    if (BrandStyle::isLarge(widget))
        return BrandStyle::largeButtonPadding;
    return BrandStyle::isCompact(widget) ? BrandStyle::compactButtonPadding : BrandStyle::buttonPadding;
}

// State_On counts as well as State_Sunken, so a checked button keeps the pressed shade after the
// mouse is released.
bool isPressed(const QStyleOption &option)
{
    return option.state & (QStyle::State_Sunken | QStyle::State_On);
}

bool isHovered(const QStyleOption &option)
{
    return option.state & QStyle::State_MouseOver;
}

// A disabled control's fill: opaque, so that its title reads the same over any background.
QColor disabledFill(const QPalette &palette)
{
    // The Disabled group is named outright, so the result does not depend on the palette's current
    // colour group.
    return palette.color(QPalette::Disabled, QPalette::Button);
}

// A disabled prominent button is the prominent button seen at about half opacity over the
// window: its fill and its title each mixed that far from the window's colour, and opaque, so
// that it looks the same over any background. On light windows a little more of the button
// shows, so that the white title still reads at 3:1 on the paler blue.
double prominentShare(const QPalette &palette)
{
    return TextTone::isDark(palette) ? 0.55 : 0.65;
}

QColor dimmedProminent(const QPalette &palette, const QColor &enabled)
{
    // On a light window the share is 0.65: a channel of 240 in the window and 0 in the enabled
    // colour becomes 240 - 0.65 * 240 = 84.
    return Brand::mix(palette.color(QPalette::Window), enabled, prominentShare(palette));
}

QColor prominentFill(const QStyleOption &option)
{
    const QColor blue = Brand::blue();
    // Pressed is tested before hovered, because a button held down usually has the pointer over it
    // too and would otherwise show the weaker shade.
    if (option.state & QStyle::State_Sunken)
        return blue.darker(125);
    if (isHovered(option))
        return blue.darker(110);
    return blue;
}

// The shade moves away from the resting fill in the direction that has room: lighter on dark
// palettes, darker on light ones. White cannot get lighter; darker(110) takes it from 255 to about
// 232, and darker(104) to about 246.
QColor secondaryShade(const QStyleOption &option)
{
    const QColor fill = BrandStyle::secondaryFill(option.palette);
    const bool dark = TextTone::isDark(option.palette);
    if (isPressed(option))
        return dark ? fill.lighter(135) : fill.darker(110);
    if (isHovered(option))
        return dark ? fill.lighter(118) : fill.darker(104);
    return fill;
}

// The palette a control's title is drawn with: disabled, in the border colour.
QPalette titlePalette(const QPalette &palette)
{
    // Works on a copy and changes the Disabled group alone, so an enabled title drawn with this
    // palette keeps its colours. Three roles are set because the base style may draw a title with
    // a different one for each kind of control.
    QPalette titles = palette;
    const QColor border = BrandStyle::borderColor(palette);
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        titles.setColor(QPalette::Disabled, role, border);
    return titles;
}

// Strokes an open "v" whose tip is the middle of the rectangle's bottom edge. The path is stroked
// with the current brush, so callers pass a painter that has none set; save() and restore() keep
// the pen from leaking back to them.
void drawChevron(QPainter *painter, const QRectF &arrow, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chevron;
    chevron.moveTo(arrow.topLeft());
    chevron.lineTo(arrow.center().x(), arrow.bottom());
    chevron.lineTo(arrow.topRight());
    painter->drawPath(chevron);
    painter->restore();
}

} // namespace

// The proxy style takes ownership of the Fusion style created here. Naming the base keeps the look
// the same on every desktop, since a default proxy would wrap the platform's own style.
BrandStyle::BrandStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QColor BrandStyle::borderColor(const QPalette &palette)
{
    return TextTone::isDark(palette) ? Brand::hex(0x8E8F96) : Brand::hex(0x7A7A80);
}

QColor BrandStyle::secondaryFill(const QPalette &palette)
{
    return TextTone::isDark(palette) ? Brand::hex(0x2C2D33) : QColor(Qt::white);
}

QColor BrandStyle::trackColor(const QPalette &palette)
{
    return TextTone::isDark(palette) ? Brand::hex(0x26272C) : Brand::hex(0xEBECF0);
}

QColor BrandStyle::handleColor(const QPalette &palette)
{
    return borderColor(palette);
}

bool BrandStyle::isProminent(const QWidget *widget)
{
    // A property that was never set reads as an invalid variant, which converts to false; a null
    // widget is simply not prominent.
    return widget && widget->property("prominent").toBool();
}

void BrandStyle::makeProminent(QPushButton *button)
{
    // A dynamic property alone neither repaints a button nor renews its size hint, so this is best
    // called while the window is being built.
    button->setProperty("prominent", true);
    button->setFont(Brand::Font::bodySemibold());
}

void BrandStyle::makeFieldBox(QFrame *box)
{
    box->setProperty("fieldBox", true);
    // The box does not get the focus itself, only something inside it does, so nothing would
    // repaint its frame when the focus moves in or out. Passing the box as context ends the
    // connection when the box is destroyed. The application object must exist before this call.
    connect(qApp, &QApplication::focusChanged, box, [box] { box->update(); });
}

bool BrandStyle::isFieldBox(const QWidget *widget)
{
    return widget && widget->property("fieldBox").toBool();
}

bool BrandStyle::isLarge(const QWidget *widget)
{
    return widget && widget->property("controlSize").toString() == QLatin1String("large");
}

bool BrandStyle::isCompact(const QWidget *widget)
{
    return widget && widget->property("controlSize").toString() == QLatin1String("compact");
}

void BrandStyle::setCompact(QWidget *button, bool compact)
{
    // Returning when nothing changes avoids a needless layout pass if this is called from resize
    // handling. A large button keeps its size, since both sizes share the one property and compact
    // would overwrite it.
    if (isCompact(button) == compact || isLarge(button))
        return;
    // Setting an invalid variant removes the dynamic property, which puts the button back to the
    // regular size.
    button->setProperty("controlSize", compact ? QVariant(QStringLiteral("compact")) : QVariant());
    // A button keeps its size hint until its style or font changes: this is such a change.
    QEvent change(QEvent::StyleChange);
    // sendEvent() delivers at once, so the cached hint is gone before updateGeometry() makes the
    // layout ask for a new one.
    QCoreApplication::sendEvent(button, &change);
    button->updateGeometry();
}

// Answers from the kind of button and not from its present size: a button that is already compact
// reports the same figure, so a caller can work out the regular width from either state.
int BrandStyle::compactSaving(const QWidget *widget)
{
    if (!widget || isLarge(widget) || !qobject_cast<const BrandStyle *>(widget->style()))
        return 0;
    const auto *push = qobject_cast<const QPushButton *>(widget);
    // The same test as titledMenuButton(), made on the widget because no style option exists here;
    // the two must keep agreeing.
    const auto *tool = qobject_cast<const QToolButton *>(widget);
    // A tool button without an icon shows its text whatever its style asks.
    const bool titledMenu = tool && tool->menu() && tool->popupMode() != QToolButton::MenuButtonPopup
        && !tool->text().isEmpty() && (tool->icon().isNull() || tool->toolButtonStyle() != Qt::ToolButtonIconOnly);
    // Both sides shrink from 10 to 6 pixels, so the saving is 2 * 4 = 8. Flat push buttons give 0
    // because sizeFromContents() leaves them at the base style's size.
    if ((push && !push->isFlat()) || titledMenu)
        return 2 * (buttonPadding - compactButtonPadding);
    return 0;
}

void BrandStyle::polish(QWidget *widget)
{
    // The base style's own preparation of the widget runs first, and the hover attribute is added
    // on top of it.
    QProxyStyle::polish(widget);
    // Prominent buttons show their hover shade.
    if (qobject_cast<QPushButton *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

// Each branch handles one element and returns; when the option is not of the expected type,
// control falls through to the base style at the end.
void BrandStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == CE_PushButton) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawPushButton(*button, painter, widget);
            return;
        }
    }
    if (element == CE_ShapedFrame && isFieldBox(widget)) {
        // The focus widget is null while the application has no keyboard focus. Otherwise the
        // frame is lit when the box or something nested in it at any depth holds the focus.
        const QWidget *focus = QApplication::focusWidget();
        const bool enabled = option->state & State_Enabled;
        drawFieldFrame(painter, option->rect, option->palette, enabled,
                       enabled && focus && (focus == widget || widget->isAncestorOf(focus)));
        return;
    }
    // An editable combo box is left out because its text is drawn by the line edit inside it.
    if (element == CE_ComboBoxLabel && !(option->state & State_Enabled)) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option); combo && !combo->editable) {
            QStyleOptionComboBox titled = *combo;
            titled.palette = titlePalette(combo->palette);
            painter->save();
            // The pen is set besides the palette, because drawItemText() called without a colour
            // role uses the painter's current pen.
            painter->setPen(borderColor(option->palette));
            QProxyStyle::drawControl(element, &titled, painter, widget);
            painter->restore();
            return;
        }
    }
    if (element == CE_MenuItem && !(option->state & State_Enabled)) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            // A title of a menu's section is an item that cannot be chosen, and must read.
            QStyleOptionMenuItem readable = *item;
            // The secondary text colour is put in the Disabled group of a copy, since the option
            // passed in is const. The item stays disabled and so cannot be chosen; only its colour
            // changes.
            const QColor text = TextTone::color(TextTone::Secondary, TextTone::isDark(item->palette));
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
                readable.palette.setColor(QPalette::Disabled, role, text);
            QProxyStyle::drawControl(element, &readable, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// Draws in order the bevel, the label, the menu arrow and, for a flat button, the focus rectangle.
// Two options are in play: `button` still says that there is a menu and is used for geometry,
// while `plain` does not and is used for the base style's drawing.
void BrandStyle::drawPushButton(const QStyleOptionButton &button, QPainter *painter, const QWidget *widget) const
{
    QStyleOptionButton plain = button;
    // With the menu flag left on, the base style would draw an arrow of its own besides the one
    // from drawMenuArrow().
    plain.features &= ~QStyleOptionButton::HasMenu;
    const bool flat = isFlat(button);
    const bool prominent = isProminent(widget) && !flat;
    if (flat) {
        // drawControl() does not intercept the bevel element, so this reaches Fusion and a flat
        // button keeps Fusion's look.
        proxy()->drawControl(CE_PushButtonBevel, &plain, painter, widget);
    } else {
        drawBevel(button, painter, prominent);
        if (prominent) {
            plain.palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
            plain.palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
        }
        // titlePalette() writes the border colour into the disabled title, so the dimmed white of
        // a prominent button has to be set after it.
        plain.palette = titlePalette(plain.palette);
        if (prominent)
            plain.palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmedProminent(plain.palette, Qt::white));
    }
    QStyleOptionButton label = plain;
    // Asked with `button`, not `plain`: the menu flag is what makes subElementRect() take the
    // arrow's 16 pixels off the label.
    label.rect = subElementRect(SE_PushButtonContents, &button, widget);
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    // The arrow takes its colour from the palette the label was drawn with, so the two match when
    // the button is prominent or disabled.
    if (hasMenu(button))
        drawMenuArrow(button, painter,
                      plain.palette.color(button.state & State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                          QPalette::ButtonText),
                      widget);
    // Other buttons get their focus ring from drawBevel().
    if ((button.state & State_HasFocus) && flat) {
        QStyleOptionFocusRect focus;
        // The base class assignment copies state, rectangle, palette and direction but not the
        // option's type, so this stays a focus rectangle option that the base style can cast.
        focus.QStyleOption::operator=(button);
        focus.rect = subElementRect(SE_PushButtonFocusRect, &button, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

// The common shape of push buttons, combo boxes and titled tool buttons, without title or arrow. A
// disabled control is settled before hover and press are looked at, so it shows neither.
void BrandStyle::drawBevel(const QStyleOption &option, QPainter *painter, bool prominent) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so half a pixel of inset puts the outline on whole
    // pixels and inside the rectangle. A 100-pixel control at 0 is stroked from 0.5 to 99.5.
    const QRectF area = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = option.state & State_Enabled;
    if (!enabled && prominent) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(dimmedProminent(option.palette, Brand::blue()));
    } else if (!enabled) {
        painter->setPen(QPen(borderColor(option.palette), 1));
        painter->setBrush(disabledFill(option.palette));
    } else if (prominent) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(prominentFill(option));
    } else {
        painter->setPen(QPen(borderColor(option.palette), 1));
        painter->setBrush(secondaryShade(option));
    }
    painter->drawRoundedRect(area, buttonRadius, buttonRadius);
    // The ring appears only when the focus last moved by keyboard; a mouse click leaves the button
    // without one.
    if (enabled && (option.state & State_HasFocus) && (option.state & State_KeyboardFocusChange)) {
        QColor ring = prominent ? QColor(255, 255, 255, 170) : Brand::brandText(TextTone::isDark(option.palette));
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ring, 1.5));
        // The ring lies 2 pixels inside the edge and its radius is 2 smaller (7 becomes 5), which
        // keeps its corners parallel to the outer ones.
        painter->drawRoundedRect(area.adjusted(2, 2, -2, -2), buttonRadius - 2, buttonRadius - 2);
    }
    painter->restore();
}

void BrandStyle::drawMenuArrow(const QStyleOption &button, QPainter *painter, const QColor &color,
                               const QWidget *widget) const
{
    const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, &button, widget);
    // QRect::right() is the last pixel inside, hence the + 1 below. For a button 100 wide at 0
    // with a frame of 1 and padding of 10, right is 99 - 1 - 10 = 88 and the chevron runs from 81
    // to 89, which leaves 11 pixels to the edge.
    const int right = button.rect.right() - frame - padding(widget);
    drawChevron(painter,
                QRectF(right - menuArrowWidth + 1, button.rect.center().y() - 2, menuArrowWidth, menuArrowWidth / 2.0),
                color);
}

// Draws the bevel and the chevron only; the title comes in a separate call, as CE_ComboBoxLabel in
// drawControl().
void BrandStyle::drawComboBox(const QStyleOptionComboBox &combo, QPainter *painter, const QWidget *widget) const
{
    drawBevel(combo, painter, false);
    const QRect arrow = proxy()->subControlRect(CC_ComboBox, &combo, SC_ComboBoxArrow, widget);
    // Converted to QRectF first because QRect::center() rounds to whole pixels, which would shift
    // the chevron by half a pixel in a rectangle of even size.
    const QPointF centre = QRectF(arrow).center();
    const bool enabled = combo.state & State_Enabled;
    drawChevron(painter,
                QRectF(centre.x() - menuArrowWidth / 2.0, centre.y() - menuArrowWidth / 4.0, menuArrowWidth,
                       menuArrowWidth / 2.0),
                enabled ? combo.palette.color(QPalette::ButtonText) : borderColor(combo.palette));
}

void BrandStyle::drawScrollBar(const QStyleOptionSlider &bar, QPainter *painter, const QWidget *) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(bar.rect, trackColor(bar.palette));
    // With nothing to scroll, only the bare track is painted.
    if (bar.maximum > bar.minimum) {
        // The handle keeps 3 pixels from the long sides of the track and 2 from its ends.
        const bool horizontal = bar.orientation == Qt::Horizontal;
        // The handle comes from the function that also answers subControlRect(), so what is
        // painted and what the mouse can grab stay together. The painted handle is a little
        // smaller than the area that reacts.
        const QRectF slider = scrollBarRect(bar, SC_ScrollBarSlider);
        const QRectF handle = horizontal ? slider.adjusted(2, 3, -2, -3) : slider.adjusted(3, 2, -3, -2);
        const bool dark = TextTone::isDark(bar.palette);
        // The state flags describe the whole scroll bar, so the active part is checked too;
        // otherwise pressing the track would shade the handle.
        const bool onHandle = bar.activeSubControls & SC_ScrollBarSlider;
        QColor shade = handleColor(bar.palette);
        if (onHandle && (bar.state & State_Sunken))
            shade = dark ? shade.lighter(130) : shade.darker(130);
        else if (onHandle && (bar.state & State_MouseOver))
            shade = dark ? shade.lighter(115) : shade.darker(115);
        // Half of the shorter side gives fully round ends in both orientations.
        const double radius = std::min(handle.width(), handle.height()) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(shade);
        painter->drawRoundedRect(handle, radius, radius);
    }
    painter->restore();
}

// The single source of scroll bar geometry, for drawing and for the mouse. It works along the
// length of the bar as if it ran left to right, then mirrors the result; sub-page, slider and
// add-page together fill the track without gaps.
QRect BrandStyle::scrollBarRect(const QStyleOptionSlider &bar, SubControl subControl) const
{
    const QRect all = bar.rect;
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const int length = horizontal ? all.width() : all.height();
    // Widened to 64 bits before subtracting, because the distance between two int limits may not
    // fit in an int.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = length;
    if (range > 0 && bar.pageStep > 0) {
        // std::clamp needs its lower bound to be no greater than the upper one, so the minimum
        // gives way on a track shorter than it.
        const int least = std::min(length, proxy()->pixelMetric(PM_ScrollBarSliderMin, &bar, nullptr));
        // The handle takes the share of the track that one page takes of the whole content. With a
        // 200-pixel track, a range of 0 to 300 and a page of 100, it is 200 * 100 / 400 = 50.
        handle = std::clamp(int(length * qint64(bar.pageStep) / (range + bar.pageStep)), least, length);
    }
    // sliderPosition follows the drag even while the value waits for release. Continuing the
    // example, position 150 of 300 over the free 150 pixels starts the handle at 75, so add-page
    // begins at 125 and is 75 long.
    const int start = sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition, length - handle, bar.upsideDown);
    const auto along = [&](int from, int size) {
        return horizontal ? QRect(all.left() + from, all.top(), size, all.height())
                          : QRect(all.left(), all.top() + from, all.width(), size);
    };
    QRect part;
    switch (subControl) {
    case SC_ScrollBarGroove:
        part = all;
        break;
    case SC_ScrollBarSlider:
        part = along(start, handle);
        break;
    case SC_ScrollBarSubPage:
        part = along(0, start);
        break;
    case SC_ScrollBarAddPage:
        part = along(start + handle, length - start - handle);
        break;
    default:
        // No arrow buttons.
        return {};
    }
    // Mirrors horizontal parts in right-to-left layouts; a vertical part spans the full width and
    // stays where it is.
    return visualRect(bar.direction, all, part);
}

void BrandStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    // Tool buttons without a title or without a click menu, and editable combo boxes, pass all the
    // branches and are drawn by the base style.
    if (control == CC_ToolButton) {
        if (const QStyleOptionToolButton *tool = titledMenuButton(option)) {
            drawMenuToolButton(*tool, painter, widget);
            return;
        }
    }
    if (control == CC_ComboBox) {
        if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option); combo && !combo->editable) {
            drawComboBox(*combo, painter, widget);
            return;
        }
    }
    if (control == CC_ScrollBar) {
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            drawScrollBar(*bar, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect BrandStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        // Qt uses these rectangles to decide which part of the bar was clicked, so they have to be
        // those that drawScrollBar() paints.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option))
            return scrollBarRect(*bar, subControl);
    }
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control == CC_ComboBox && subControl == SC_ComboBoxEditField) {
        // The title keeps a field's padding from the leading edge (the size has room for it).
        const int inset = fieldPadding - 2;
        // The inset is 6 - 2 = 4 pixels, taken from the left or, in right-to-left layouts, from
        // the right; the other edge stays put.
        rect.adjust(option->direction == Qt::RightToLeft ? 0 : inset, 0, option->direction == Qt::RightToLeft ? -inset : 0, 0);
    }
    return rect;
}

void BrandStyle::drawMenuToolButton(const QStyleOptionToolButton &tool, QPainter *painter, const QWidget *widget) const
{
    // The bevel without a title or Fusion's corner arrow; the title and the arrow side by side.
    if (tool.state & State_AutoRaise) {
        QStyleOptionToolButton bevel = tool;
        bevel.text.clear();
        bevel.icon = QIcon();
        bevel.features &= ~QStyleOptionToolButton::HasMenu;
        QProxyStyle::drawComplexControl(CC_ToolButton, &bevel, painter, widget);
    } else {
        drawBevel(tool, painter, false);
    }
    const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, &tool, widget);
    const int inset = padding(widget);
    // The same sum as in sizeFromContents(). With a frame of 1 and padding of 10, 11 pixels go on
    // one side and 11 + 8 + 8 = 27 on the other, so a 100-pixel button has 62 for its title.
    const QRect label = tool.rect.adjusted(frame + inset, frame, -(frame + inset + menuArrowGap + menuArrowWidth), -frame);
    const bool enabled = tool.state & State_Enabled;
    const QPalette titles = titlePalette(tool.palette);
    proxy()->drawItemText(painter, visualRect(tool.direction, tool.rect, label), Qt::AlignCenter | Qt::TextShowMnemonic,
                          titles, enabled, tool.text, QPalette::ButtonText);
    drawMenuArrow(tool, painter, titles.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText),
                  widget);
}

void BrandStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        drawCheckIndicator(*option, painter, false);
        return;
    case PE_IndicatorRadioButton:
        drawCheckIndicator(*option, painter, true);
        return;
    case PE_PanelLineEdit:
        // A line width of 0 is a field without a frame, such as one inside a field box; it must
        // not get a second border.
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0) {
            drawField(*option, painter);
            return;
        }
        break;
    case PE_FrameLineEdit:
        drawField(*option, painter);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BrandStyle::drawCheckIndicator(const QStyleOption &option, QPainter *painter, bool radio) const
{
    const bool enabled = option.state & State_Enabled;
    // A partly checked box (State_NoChange) is filled like a checked one and differs only in its
    // mark.
    const bool on = option.state & (State_On | State_NoChange);
    const QPalette &palette = option.palette;
    const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor border = on ? Brand::blue() : borderColor(palette);
    QColor fill = on ? Brand::blue() : palette.color(QPalette::Base);
    // A disabled indicator drops the brand blue. When on, it is filled with the disabled text
    // colour and its mark is cut out in the window colour.
    if (!enabled) {
        border = palette.color(QPalette::Disabled, QPalette::WindowText);
        fill = on ? palette.color(QPalette::Disabled, QPalette::WindowText) : palette.color(QPalette::Window);
    }
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    if (radio)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 3, 3);
    if (on) {
        const QColor mark = enabled ? QColor(Qt::white) : palette.color(QPalette::Window);
        painter->setPen(QPen(mark, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The mark fits the middle half of the box: in a 14-pixel indicator the box is 13 wide,
        // and the mark starts 3.25 in and is 6.5 wide.
        const QRectF in = box.adjusted(box.width() * 0.25, box.height() * 0.25, -box.width() * 0.25, -box.height() * 0.25);
        // The radio case comes first, so a radio button shows a dot whatever its state; 0.18 is a
        // radius, so the dot is 0.36 of the box across.
        if (radio) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            painter->drawEllipse(box.center(), box.width() * 0.18, box.height() * 0.18);
        } else if (option.state & State_NoChange) {
            painter->drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
        } else {
            QPainterPath check;
            check.moveTo(in.left(), in.center().y());
            check.lineTo(in.left() + in.width() * 0.38, in.bottom());
            check.lineTo(in.right(), in.top());
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(check);
        }
    }
    painter->restore();
}

void BrandStyle::drawField(const QStyleOption &option, QPainter *painter) const
{
    const bool enabled = option.state & State_Enabled;
    // A field looks at its own focus flag, while a field box in drawControl() also counts the
    // focus of its children. Neither lights up when disabled.
    drawFieldFrame(painter, option.rect, option.palette, enabled, enabled && (option.state & State_HasFocus));
}

void BrandStyle::drawFieldFrame(QPainter *painter, const QRectF &rect, const QPalette &palette, bool enabled,
                                bool focused)
{
    const QRectF area = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The frame also fills its inside with the base colour, so it has to be drawn before the text
    // or glyphs that lie on it.
    painter->setBrush(palette.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Base));
    const QColor focus = Brand::brandText(TextTone::isDark(palette));
    QColor border = focused ? focus : borderColor(palette);
    if (!enabled)
        border.setAlphaF(0.5f);
    painter->setPen(QPen(border, 1));
    painter->drawRoundedRect(area, fieldRadius, fieldRadius);
    // A second, fainter line one pixel further in makes the focused border look thicker without
    // changing the size of the field.
    if (focused) {
        QColor ring = focus;
        ring.setAlphaF(0.45f);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ring, 1));
        painter->drawRoundedRect(area.adjusted(1, 1, -1, -1), fieldRadius - 1, fieldRadius - 1);
    }
    painter->restore();
}

QSize BrandStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                   const QWidget *widget) const
{
    // The base style's size is the starting point, and the cases below only enlarge it.
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    switch (type) {
    case CT_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option); button && !isFlat(*button)) {
            const int frame = 2 * proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
            // The contents of a button with a menu already include the base style's indicator
            // width; that is taken out again and replaced by this style's gap and arrow, 16
            // pixels.
            int inner = contents.width();
            if (hasMenu(*button))
                inner += menuArrowGap + menuArrowWidth - proxy()->pixelMetric(PM_MenuButtonIndicator, option, widget);
            const int least = isLarge(widget) ? largeButtonHeight : buttonHeight;
            // With 60 pixels of contents, no menu and a frame of 1 on each side, the regular width
            // is 60 + 20 + 2 = 82, the large 98 and the compact 74, unless the base style asks for
            // more.
            size.setWidth(std::max(size.width(), inner + 2 * padding(widget) + frame));
            size.setHeight(std::max(size.height(), least));
        }
        break;
    case CT_ToolButton:
        if (const QStyleOptionToolButton *tool = titledMenuButton(option)) {
            const int frame = 2 * proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
            // Measured with the mnemonic flag that drawMenuToolButton() also uses, so an "&" in
            // the title takes no room.
            const int text = tool->fontMetrics.size(Qt::TextShowMnemonic, tool->text).width();
            size.setWidth(std::max(size.width(), text + 2 * padding(widget) + menuArrowGap + menuArrowWidth + frame));
            size.setHeight(std::max(size.height(), buttonHeight));
        }
        break;
    case CT_LineEdit:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0)
            size = QSize(size.width() + 2 * fieldPadding, std::max(size.height(), fieldHeight));
        break;
    case CT_ComboBox:
    case CT_SpinBox:
        // The padding is added once, where a line edit gets it on both sides: subControlRect()
        // insets a combo box's title at the leading edge alone.
        size = QSize(size.width() + fieldPadding, std::max(size.height(), fieldHeight));
        break;
    default:
        break;
    }
    return size;
}

QRect BrandStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    switch (element) {
    case SE_PushButtonContents:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option); button && !isFlat(*button)) {
            const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
            // Takes off on each side what sizeFromContents() added. At 100 by 28 with a frame of 1
            // and padding of 10, the label has 78 pixels, or 62 with a menu.
            QRect inner = option->rect.adjusted(frame + padding(widget), frame, -frame - padding(widget), -frame);
            if (hasMenu(*button))
                inner.adjust(0, 0, -(menuArrowGap + menuArrowWidth), 0);
            return visualRect(option->direction, option->rect, inner);
        }
        break;
    case SE_LineEditContents:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0)
        {
            // The line edit keeps 2 pixels of its own inside this rectangle.
            const int inset = fieldPadding - 2;
            // The 4 pixels added here and the field's own 2 make up fieldPadding; frameless fields
            // skip this and keep the base rectangle.
            return QProxyStyle::subElementRect(element, option, widget).adjusted(inset, 0, -inset, 0);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}
