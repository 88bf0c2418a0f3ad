#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The shades of text that are not the primary text colour: secondary text, links, success,
// warnings and danger. Each reads at 4.5:1 or more on every surface of the app in its
// appearance: the window, fields, plain, nested and tinted cards, and a button's fill.
// Views name a tone and never a colour.
namespace TextTone {

enum Tone { Secondary, Link, Success, Warning, Danger };

// The shade in the light or the dark appearance.
QColor color(Tone tone, bool dark);
// The shade for the appearance of the application's palette now.
QColor color(Tone tone);
// Whether a palette is the dark appearance (a dark window background).
bool isDark(const QPalette &palette);

// Draws the widget's text (label, button or field) in that tone, and again in the new
// appearance's shade whenever the appearance changes while it is shown.
void apply(QWidget *widget, Tone tone);
// Back to the primary text colour of the palette.
void clear(QWidget *widget);

} // namespace TextTone
