#include "Surfaces/BrandStyle.h"

#include "Surfaces/Brand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace {

bool isDarkPalette(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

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
    if (!tool || tool->text.isEmpty() || tool->toolButtonStyle == Qt::ToolButtonIconOnly)
        return nullptr;
    const bool menu = (tool->features & QStyleOptionToolButton::HasMenu)
        && !(tool->features & QStyleOptionToolButton::MenuButtonPopup);
    return menu ? tool : nullptr;
}

int padding(const QWidget *widget)
{
    return BrandStyle::isLarge(widget) ? BrandStyle::largeButtonPadding : BrandStyle::buttonPadding;
}

QColor prominentFill(const QStyleOption &option)
{
    if (!(option.state & QStyle::State_Enabled))
        return option.palette.color(QPalette::Disabled, QPalette::Button);
    const QColor blue = Brand::blue();
    if (option.state & QStyle::State_Sunken)
        return blue.darker(125);
    if (option.state & QStyle::State_MouseOver)
        return blue.darker(110);
    return blue;
}

} // namespace

BrandStyle::BrandStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

QColor BrandStyle::borderColor(const QPalette &palette)
{
    return isDarkPalette(palette) ? Brand::hex(0x8E8F96) : Brand::hex(0x7A7A80);
}

bool BrandStyle::isProminent(const QWidget *widget)
{
    return widget && widget->property("prominent").toBool();
}

void BrandStyle::makeProminent(QPushButton *button)
{
    button->setProperty("prominent", true);
    button->setFont(Brand::Font::bodySemibold());
}

bool BrandStyle::isLarge(const QWidget *widget)
{
    return widget && widget->property("controlSize").toString() == QLatin1String("large");
}

void BrandStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Prominent buttons show their hover shade.
    if (qobject_cast<QPushButton *>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void BrandStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == CE_PushButton) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            drawPushButton(*button, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void BrandStyle::drawPushButton(const QStyleOptionButton &button, QPainter *painter, const QWidget *widget) const
{
    QStyleOptionButton plain = button;
    plain.features &= ~QStyleOptionButton::HasMenu;
    const bool prominent = isProminent(widget) && !isFlat(button);
    if (prominent) {
        drawProminentBevel(button, painter);
        plain.palette.setColor(QPalette::ButtonText, Qt::white);
        plain.palette.setColor(QPalette::Disabled, QPalette::ButtonText, borderColor(button.palette));
    } else {
        proxy()->drawControl(CE_PushButtonBevel, &plain, painter, widget);
    }
    QStyleOptionButton label = plain;
    label.rect = subElementRect(SE_PushButtonContents, &button, widget);
    proxy()->drawControl(CE_PushButtonLabel, &label, painter, widget);
    if (hasMenu(button))
        drawMenuArrow(button, painter,
                      plain.palette.color(button.state & State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                          QPalette::ButtonText),
                      widget);
    if ((button.state & State_HasFocus) && !prominent) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(button);
        focus.rect = subElementRect(SE_PushButtonFocusRect, &button, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

void BrandStyle::drawProminentBevel(const QStyleOptionButton &button, QPainter *painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(button.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = button.state & State_Enabled;
    painter->setPen(enabled ? QPen(Qt::NoPen) : QPen(borderColor(button.palette), 1));
    painter->setBrush(prominentFill(button));
    painter->drawRoundedRect(area, 7, 7);
    if ((button.state & State_HasFocus) && (button.state & State_KeyboardFocusChange)) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(QColor(255, 255, 255, 170), 1.5));
        painter->drawRoundedRect(area.adjusted(2, 2, -2, -2), 5, 5);
    }
    painter->restore();
}

void BrandStyle::drawMenuArrow(const QStyleOption &button, QPainter *painter, const QColor &color,
                               const QWidget *widget) const
{
    const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, &button, widget);
    const int right = button.rect.right() - frame - padding(widget);
    const QRectF arrow(right - menuArrowWidth + 1, button.rect.center().y() - 2, menuArrowWidth, menuArrowWidth / 2.0);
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

void BrandStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (control == CC_ToolButton) {
        if (const QStyleOptionToolButton *tool = titledMenuButton(option)) {
            drawMenuToolButton(*tool, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void BrandStyle::drawMenuToolButton(const QStyleOptionToolButton &tool, QPainter *painter, const QWidget *widget) const
{
    // The bevel without a title or Fusion's corner arrow; the title and the arrow side by side.
    QStyleOptionToolButton bevel = tool;
    bevel.text.clear();
    bevel.icon = QIcon();
    bevel.features &= ~QStyleOptionToolButton::HasMenu;
    QProxyStyle::drawComplexControl(CC_ToolButton, &bevel, painter, widget);
    const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, &tool, widget);
    const QRect label = tool.rect.adjusted(frame + buttonPadding, frame, -(frame + buttonPadding + menuArrowGap + menuArrowWidth),
                                           -frame);
    const bool enabled = tool.state & State_Enabled;
    proxy()->drawItemText(painter, visualRect(tool.direction, tool.rect, label), Qt::AlignCenter | Qt::TextShowMnemonic,
                          tool.palette, enabled, tool.text, QPalette::ButtonText);
    drawMenuArrow(tool, painter, tool.palette.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::ButtonText),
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
    const bool on = option.state & (State_On | State_NoChange);
    const QPalette &palette = option.palette;
    const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor border = on ? Brand::blue() : borderColor(palette);
    QColor fill = on ? Brand::blue() : palette.color(QPalette::Base);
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
        const QRectF in = box.adjusted(box.width() * 0.25, box.height() * 0.25, -box.width() * 0.25, -box.height() * 0.25);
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
    const bool focused = (option.state & State_HasFocus) && enabled;
    const QRectF area = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(option.palette.color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::Base));
    const QColor focus = Brand::brandText(isDarkPalette(option.palette));
    QColor border = focused ? focus : borderColor(option.palette);
    if (!enabled)
        border.setAlphaF(0.5f);
    painter->setPen(QPen(border, 1));
    painter->drawRoundedRect(area, 5, 5);
    if (focused) {
        QColor ring = focus;
        ring.setAlphaF(0.45f);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ring, 1));
        painter->drawRoundedRect(area.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter->restore();
}

QSize BrandStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                                   const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    switch (type) {
    case CT_PushButton:
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option); button && !isFlat(*button)) {
            const int frame = 2 * proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
            int inner = contents.width();
            if (hasMenu(*button))
                inner += menuArrowGap + menuArrowWidth - proxy()->pixelMetric(PM_MenuButtonIndicator, option, widget);
            const int least = isLarge(widget) ? largeButtonHeight : buttonHeight;
            size.setWidth(std::max(size.width(), inner + 2 * padding(widget) + frame));
            size.setHeight(std::max(size.height(), least));
        }
        break;
    case CT_ToolButton:
        if (const QStyleOptionToolButton *tool = titledMenuButton(option)) {
            const int frame = 2 * proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
            const int text = tool->fontMetrics.size(Qt::TextShowMnemonic, tool->text).width();
            size.setWidth(std::max(size.width(), text + 2 * buttonPadding + menuArrowGap + menuArrowWidth + frame));
            size.setHeight(std::max(size.height(), buttonHeight));
        }
        break;
    case CT_LineEdit:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && frame->lineWidth > 0)
            size = QSize(size.width() + 2 * fieldPadding, std::max(size.height(), fieldHeight));
        break;
    case CT_ComboBox:
    case CT_SpinBox:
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
            return QProxyStyle::subElementRect(element, option, widget).adjusted(inset, 0, -inset, 0);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}
