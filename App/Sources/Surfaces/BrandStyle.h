#pragma once

#include <QProxyStyle>

class QFrame;
class QPainter;
class QPushButton;
class QStyleOptionButton;
class QStyleOptionComboBox;
class QStyleOptionSlider;
class QStyleOptionToolButton;

// The application's style: Fusion, with one size and look for the controls of every window.
//  - Push buttons keep 10 pixels beside their label and are at least 28 high; at the large
//    control size (the dynamic property "controlSize" set to "large") 18 and 34; at the compact
//    size ("compact", for a bar that would not otherwise hold its buttons on one row) 6 and 28.
//  - Every push button and combo box has one shape: a rounded rectangle of buttonRadius. A
//    prominent button (the dynamic property "prominent" set to true) is filled with the brand
//    blue and has a white title; the others, and combo boxes, have the secondary fill and a
//    1-pixel outline in the border colour.
//  - A disabled button or combo box looks the same whatever lies behind it: an opaque fill,
//    with its title and outline in the border colour, which reads at 3:1 or more on that fill.
//    A disabled prominent button is the prominent button dimmed as a whole: its blue fill and
//    white title at about half opacity over the window (opaque all the same), with no outline.
//  - A button with a menu (a push button, or a titled tool button that opens its menu on a
//    click) keeps room for its arrow beside the label.
//  - Line edits, combo boxes and spin boxes share one inner padding and one least height.
//  - Check boxes, radio buttons and field frames have borders that read on their background
//    (3:1 or more) in the light and the dark appearance; drawFieldFrame() draws that frame for
//    a box that holds a borderless field (a search box).
//  - Scroll bars have no arrow buttons: a rounded handle on a flat track, 3:1 or more apart.
//  - Menu items that cannot be chosen (the section titles of a menu) read at 4.5:1.
class BrandStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int buttonPadding = 10;
    static constexpr int buttonHeight = 28;
    static constexpr int largeButtonPadding = 18;
    static constexpr int largeButtonHeight = 34;
    static constexpr int compactButtonPadding = 6;
    static constexpr int fieldPadding = 6;
    static constexpr int fieldHeight = 28;
    // The arrow of a menu button and the gap between it and the label.
    static constexpr int menuArrowWidth = 8;
    static constexpr int menuArrowGap = 8;
    static constexpr int buttonRadius = 7;
    static constexpr int fieldRadius = 5;

    BrandStyle();

    // The border of fields and check boxes in the appearance of that palette.
    static QColor borderColor(const QPalette &palette);
    // The fill of a button or combo box that is not prominent, in that palette's appearance.
    static QColor secondaryFill(const QPalette &palette);
    // The track of a scroll bar, and its handle.
    static QColor trackColor(const QPalette &palette);
    static QColor handleColor(const QPalette &palette);
    // Draws a box that holds a borderless field (a search box: a glyph, the field, a clear
    // button) with the frame of a field, focused while the focus is inside it.
    static void makeFieldBox(QFrame *box);
    static bool isFieldBox(const QWidget *widget);
    // The frame of a field, as line edits have it, around `rect`.
    static void drawFieldFrame(QPainter *painter, const QRectF &rect, const QPalette &palette, bool enabled,
                               bool focused);
    static bool isProminent(const QWidget *widget);
    // Marks a button as the prominent one of its window, with a semibold title.
    static void makeProminent(QPushButton *button);
    static bool isLarge(const QWidget *widget);
    static bool isCompact(const QWidget *widget);
    // Gives a push button or a titled menu button the compact size (or its own size back),
    // and makes its size hint follow at once.
    static void setCompact(QWidget *button, bool compact);
    // The width a button of the regular size gives up at the compact size: 0 for any other
    // widget, and for one drawn by another style.
    static int compactSaving(const QWidget *widget);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

private:
    void drawPushButton(const QStyleOptionButton &button, QPainter *painter, const QWidget *widget) const;
    void drawBevel(const QStyleOption &option, QPainter *painter, bool prominent) const;
    void drawComboBox(const QStyleOptionComboBox &combo, QPainter *painter, const QWidget *widget) const;
    void drawScrollBar(const QStyleOptionSlider &bar, QPainter *painter, const QWidget *widget) const;
    QRect scrollBarRect(const QStyleOptionSlider &bar, SubControl subControl) const;
    void drawMenuToolButton(const QStyleOptionToolButton &tool, QPainter *painter, const QWidget *widget) const;
    void drawMenuArrow(const QStyleOption &button, QPainter *painter, const QColor &color,
                       const QWidget *widget) const;
    void drawCheckIndicator(const QStyleOption &option, QPainter *painter, bool radio) const;
    void drawField(const QStyleOption &option, QPainter *painter) const;
};
