#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// The mascot portrait behind the Home page and the setup window.
namespace TikoPortrait {

// Where the portrait sits behind a surface: its width, how faint, its tilt (negative turns it
// counter-clockwise) and how far it is pushed past the bottom-trailing corner.
struct Placement
{
    double width = 440;
    double opacity = 0.09;
    double tiltDegrees = -8;
    double offsetRight = 90;
    double offsetDown = 120;

    static Placement home() { return {}; }
    static Placement setup() { return {400, 0.11, -8, 90, 175}; }
};

QImage image();
// Faint, tilted and partly cut off by the bottom-trailing corner of rect.
void paintBehind(QPainter &painter, const QRect &rect, const Placement &placement = Placement::home());

} // namespace TikoPortrait
