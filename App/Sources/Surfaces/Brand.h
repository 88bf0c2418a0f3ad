#pragma once

#include <QColor>
#include <QFont>

// The look shared by every window: brand colours and font roles. Views use these names and
// never repeat the values.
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

namespace Font {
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
// Fixed-width text of reports and licence texts.
QFont code();
// The status line of the Home page's dictate card.
QFont title2();
QFont title3();
QFont caption();
} // namespace Font

} // namespace Brand
