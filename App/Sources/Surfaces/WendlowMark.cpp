/*
 * Builds the mark from fractions of one side length, so it scales to different sizes without
 * separate artwork. The path functions give bare centre lines and triangles; the shape functions
 * turn them into filled outlines, while drawMark() strokes them directly in colour. drawIcon()
 * layers shadow, tile, gradients, mark and border. The ears lie at y values above the centre's, so
 * they point up only on a painter whose y axis grows upwards.
 */
#include "Surfaces/WendlowMark.h"

#include "Surfaces/Brand.h"
#include "Surfaces/SoftShadow.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <array>
#include <cmath>
#include <numbers>

namespace WendlowMark {

namespace {

constexpr double ringRadius = 125.0 / 512;
constexpr double ringWidth = 7.0 / 128;
constexpr double earWidth = 9.0 / 512;
constexpr double baselineWidth = 11.0 / 512;
constexpr double barWidth = 13.0 / 512;

struct Bar
{
    int x, from, to; // in 512ths of the side
};
// Neighbouring bars are 25 apart, and each is centred on 256, the middle of the side: 211 to 301,
// for example.
constexpr std::array<Bar, 7> bars{{{181, 236, 276}, {206, 211, 301}, {231, 191, 321}, {256, 221, 291},
                                   {281, 196, 316}, {306, 216, 296}, {331, 241, 271}}};

// The centre is the middle of the square, and 90 degrees leads towards larger y.
QPointF polar(double degrees, double radius, double side)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return {(0.5 + radius * std::cos(radians)) * side, (0.5 + radius * std::sin(radians)) * side};
}

void addTriangle(QPainterPath &path, double a, double tip, double b, double side)
{
    // The ring's stroke covers radii from 111 to 139 in 512ths, so corners at 131 are hidden
    // inside it and the ear seems to grow out of the ring.
    constexpr double corner = 131.0 / 512;
    constexpr double tipRadius = 23.0 / 64;
    path.moveTo(polar(a, corner, side));
    path.lineTo(polar(tip, tipRadius, side));
    path.lineTo(polar(b, corner, side));
    path.closeSubpath();
}

QPainterPath stroked(const QPainterPath &path, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(join);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}

QPen roundPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QRectF tileRect(double side)
{
    // On a side of 256 the tile runs from 25 to 231, which leaves an equal margin all round for
    // the shadow.
    return {25.0 / 256 * side, 25.0 / 256 * side, 103.0 / 128 * side, 103.0 / 128 * side};
}

QPainterPath roundedSquare(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawTileShadow(QPainter &painter, double side, const QPainterPath &tile)
{
    // The horizontal scale stands for both axes, so the shadow image matches device pixels on an
    // evenly scaled, unrotated painter.
    const double scale = painter.transform().m11();
    const int pixels = std::max(1, int(std::ceil(side * scale)));
    QImage shadow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The inner block ends this painter before blurAlpha() replaces the image's pixels.
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(0, side);
        p.scale(1, -1);
        // Moves the shadow towards smaller y, which is below the tile when y grows upwards.
        p.translate(0, -0.012 * side);
        p.fillPath(tile, Qt::black);
    }
    // A side of 128 at scale 2 gives a radius of 4 pixels.
    SoftShadow::blurAlpha(shadow, int(std::lround(0.03 * side * scale / 2)));
    painter.save();
    painter.translate(0, side);
    // The image was painted with its rows flipped; this second flip puts it back in line with the
    // tile.
    painter.scale(1, -1);
    // Multiplied, so that an opacity set by the caller still counts.
    painter.setOpacity(painter.opacity() * 0.35);
    painter.drawImage(QRectF(0, 0, side, side), shadow);
    painter.restore();
}

} // namespace

QPainterPath ringPath(double side)
{
    QPainterPath path;
    path.addEllipse(QPointF(0.5 * side, 0.5 * side), ringRadius * side, ringRadius * side);
    return path;
}

QPainterPath earsPath(double side)
{
    QPainterPath path;
    // The two ears mirror each other about 90 degrees: 38, 55, 72 against 142, 125, 108.
    addTriangle(path, 38, 55, 72, side);
    addTriangle(path, 108, 125, 142, side);
    return path;
}

QPainterPath baselinePath(double side)
{
    QPainterPath path;
    path.moveTo(75.0 / 256 * side, 0.5 * side);
    path.lineTo(181.0 / 256 * side, 0.5 * side);
    return path;
}

QPainterPath barsPath(double side)
{
    QPainterPath path;
    for (const Bar &bar : bars) {
        path.moveTo(bar.x / 512.0 * side, bar.from / 512.0 * side);
        path.lineTo(bar.x / 512.0 * side, bar.to / 512.0 * side);
    }
    return path;
}

QPainterPath silhouette(double side, bool includeBaseline)
{
    QPainterPath shape = headShape(side);
    // The path returned by headShape() keeps its winding fill when the bars are added.
    shape.addPath(barsShape(side, includeBaseline));
    return shape;
}

QPainterPath headShape(double side)
{
    QPainterPath shape;
    // The ears overlap their own outlines and the ring; the default odd-even rule would leave
    // holes there.
    shape.setFillRule(Qt::WindingFill);
    shape.addPath(stroked(ringPath(side), ringWidth * side, Qt::FlatCap, Qt::MiterJoin));
    shape.addPath(stroked(earsPath(side), earWidth * side, Qt::RoundCap, Qt::RoundJoin));
    shape.addPath(earsPath(side));
    return shape;
}

QPainterPath barsShape(double side, bool includeBaseline)
{
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addPath(stroked(barsPath(side), barWidth * side, Qt::RoundCap, Qt::RoundJoin));
    if (includeBaseline)
        shape.addPath(stroked(baselinePath(side), baselineWidth * side, Qt::RoundCap, Qt::RoundJoin));
    return shape;
}

void drawMark(QPainter &painter, double side)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor white(Qt::white);
    QPainterPath ears = earsPath(side);
    ears.setFillRule(Qt::WindingFill);
    painter.fillPath(ears, white);
    // The stroke over the fill rounds the corners of the ears.
    painter.strokePath(ears, roundPen(white, earWidth * side));
    painter.strokePath(ringPath(side), roundPen(white, ringWidth * side));
    // Drawn before the bars, so the white bars cross over the orange line.
    painter.strokePath(baselinePath(side), roundPen(Brand::hex(0xF97316), baselineWidth * side));
    painter.strokePath(barsPath(side), roundPen(white, barWidth * side));
    painter.restore();
}

void drawIcon(QPainter &painter, double side)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect(side);
    const double radius = 185.0 / 1024 * side;
    const QPainterPath tilePath = roundedSquare(tile, radius);

    drawTileShadow(painter, side, tilePath);
    painter.fillPath(tilePath, Qt::black);

    painter.save();
    // The gradients below fill the plain rectangle, and this clip gives them the rounded corners.
    // It is lifted before the border is drawn.
    painter.setClipPath(tilePath);
    QLinearGradient body(QPointF(tile.left(), tile.bottom()), QPointF(tile.left() + 0.35 * tile.width(), tile.top()));
    body.setColorAt(0, Brand::hex(0x3B8CFF));
    body.setColorAt(1, Brand::hex(0x1D3FC0));
    body.setSpread(QGradient::PadSpread);
    painter.fillRect(tile, body);
    QRadialGradient glow(QPointF(tile.center().x(), tile.bottom() - 0.45 * tile.height()), 0.55 * tile.width());
    glow.setColorAt(0, Brand::hex(0xFC8C26, 0.22));
    glow.setColorAt(1, Brand::hex(0xFC8C26, 0));
    painter.fillRect(tile, glow);
    drawMark(painter, side);
    painter.restore();

    const double inset = 1.0 / 512 * side;
    // The radius shrinks by the inset, so the border's corners stay concentric with the tile's.
    const QPainterPath border = roundedSquare(tile.adjusted(inset, inset, -inset, -inset), radius - inset);
    painter.strokePath(border, QPen(Brand::hex(0xFFFFFF, 0.35), 5.0 / 1024 * side));
    painter.restore();
}

} // namespace WendlowMark
