#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// The mascot portrait behind the Home page and the setup window.
namespace TikoPortrait {

QImage image();
// Faint, tilted and partly cut off by the bottom-trailing corner of rect.
void paintBehind(QPainter &painter, const QRect &rect);

} // namespace TikoPortrait
