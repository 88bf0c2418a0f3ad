#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>

// A blurred copy of a shape in one colour: the glows and shadows of the floating surfaces and
// of the application-icon tile.
namespace SoftShadow {

// The shape filled with colour into an image of the given size (device pixels), blurred by
// three box passes of the radius, which come close to a Gaussian.
QImage of(const QPainterPath &shape, const QSize &size, int radius, const QColor &color);
void blurAlpha(QImage &image, int radius);

} // namespace SoftShadow
