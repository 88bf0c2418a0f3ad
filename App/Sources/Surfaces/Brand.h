#pragma once

#include <QColor>
#include <QFont>

// The look shared by every window: brand colours and font roles. Views use these names and
// never repeat the values.
//
// The type rule: a point of the type scale is one logical pixel. Every text style is a pixel size, so
// text keeps its proportion to the layout (a 760-pixel window, an 84-pixel button) and a
// desktop's scale factor scales text and layout together. Inter is the one family of every
// label, control, menu, tooltip and of the help guide; applyApplicationFont() makes the body
// style the font of the whole application.
namespace Brand {

QColor blue();
QColor navy();
QColor skyBlue();
QColor orange();
QColor glowOrange();
QColor warning();
// The system red of the listening state.
QColor red();
// The green of a granted permission, an installed model and a working hotkey.
QColor green();

// The application's named colours: the accent, and the tint of the main window's content and
// of notices (a lighter shade on dark backgrounds).
QColor accentColor();
QColor brandText(bool darkBackground = false);

// Colour from a 24-bit 0xRRGGBB number and an alpha.
QColor hex(quint32 rgb, double alpha = 1.0);
// The colour `share` of the way from `from` to `to` (0 gives `from`, 1 gives `to`), alpha too.
QColor mix(const QColor &from, const QColor &to, double share);

// The family of every text but code: Inter, or the application's font where it is missing.
QString fontFamily();

// Sets the body style as the font of the application, of the widget classes a desktop theme
// may give fonts of their own, and of tooltips. Called once at start-up, with the style.
void applyApplicationFont();

namespace Font {
// The text styles, in logical pixels.
namespace Size {
inline constexpr int title = 22;
inline constexpr int title2 = 17;
inline constexpr int title3 = 15;
inline constexpr int setupText = 14;
inline constexpr int body = 13;
inline constexpr int headline = 13;
inline constexpr int callout = 12;
inline constexpr int subheadline = 11;
inline constexpr int code = 11;
inline constexpr int footnote = 10;
inline constexpr int caption = 10;
} // namespace Size

QFont hero();
QFont bandName();
QFont stepTitle();
QFont rowTitle();
QFont rowDetail();
QFont setupText();
// The body font at semibold weight (the indicator's title).
QFont bodySemibold();
QFont body();
QFont callout();
QFont subheadline();
// Fixed-width text of reports and licence texts.
QFont code();
// The status line of the Home page's dictate card.
QFont title2();
QFont title3();
QFont caption();
} // namespace Font

} // namespace Brand
