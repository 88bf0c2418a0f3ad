#pragma once

#include <QProxyStyle>

class QPainter;
class QPushButton;
class QStyleOptionButton;
class QStyleOptionToolButton;

// The application's style: Fusion, with one size and look for the controls of every window.
//  - Push buttons keep 10 pixels beside their label and are at least 28 high; at the large
//    control size (the dynamic property "controlSize" set to "large") 18 and 34.
//  - A button with a menu (a push button, or a titled tool button that opens its menu on a
//    click) keeps room for its arrow beside the label.
//  - A prominent button (the dynamic property "prominent" set to true) is filled with the
//    brand blue and has a white title. Disabled, it still reads as a button, whatever lies
//    behind it: an opaque button fill, with its title and a 1-pixel outline in the border
//    colour.
//  - Line edits, combo boxes and spin boxes share one inner padding and one least height.
//  - Check boxes, radio buttons and field frames have borders that read on their background
//    (3:1 or more) in the light and the dark appearance.
class BrandStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int buttonPadding = 10;
    static constexpr int buttonHeight = 28;
    static constexpr int largeButtonPadding = 18;
    static constexpr int largeButtonHeight = 34;
    static constexpr int fieldPadding = 6;
    static constexpr int fieldHeight = 28;
    // The arrow of a menu button and the gap between it and the label.
    static constexpr int menuArrowWidth = 8;
    static constexpr int menuArrowGap = 8;

    BrandStyle();

    // The border of fields and check boxes in the appearance of that palette.
    static QColor borderColor(const QPalette &palette);
    static bool isProminent(const QWidget *widget);
    // Marks a button as the prominent one of its window, with a semibold title.
    static void makeProminent(QPushButton *button);
    static bool isLarge(const QWidget *widget);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

private:
    void drawPushButton(const QStyleOptionButton &button, QPainter *painter, const QWidget *widget) const;
    void drawProminentBevel(const QStyleOptionButton &button, QPainter *painter) const;
    void drawMenuToolButton(const QStyleOptionToolButton &tool, QPainter *painter, const QWidget *widget) const;
    void drawMenuArrow(const QStyleOption &button, QPainter *painter, const QColor &color,
                       const QWidget *widget) const;
    void drawCheckIndicator(const QStyleOption &option, QPainter *painter, bool radio) const;
    void drawField(const QStyleOption &option, QPainter *painter) const;
};
