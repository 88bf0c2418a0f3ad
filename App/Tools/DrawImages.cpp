// Draws the application's committed images from the brand mark's own shapes:
//   wendlow-draw-images <App/Resources folder>
// writes Icons/hicolor/<n>x<n>/apps/com.pardu.wendlow.png for the installed icon sizes and
// Images/TikoPortrait.png, the mascot's portrait behind the Home page and the setup steps.
// Run it again after the mark changes and commit what it writes.
#include "Surfaces/Brand.h"
#include "Surfaces/WendlowMark.h"
#include "Surfaces/WendlowMarkView.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <cstdio>

namespace {

bool writeIcons(const QDir &resources)
{
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("Icons/hicolor/%1x%1/apps").arg(side);
        if (!resources.mkpath(folder))
            return false;
        const QImage image = WendlowMarkView::render(WendlowMarkView::Style::icon(), QSize(side, side));
        if (!image.save(resources.filePath(folder + QStringLiteral("/com.pardu.wendlow.png"))))
            return false;
    }
    return true;
}

QPainterPath strokedPath(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// Tiko: the mark's ring and ears become a head, filled with the icon's blue, on shoulders of
// navy; a face with eyes, an orange nose, whiskers, and the mark's sound bars as its voice.
// Transparent around. Drawn with the mark's y-up geometry.
QImage drawTiko(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0, pixels);
    painter.scale(1, -1);
    // The head takes the upper part of the picture, the shoulders the rest.
    const double side = pixels * 1.45;
    painter.translate(-(side - pixels) / 2, pixels - side * 0.86);

    const auto at = [side](double x, double y) { return QPointF(x * side, y * side); };
    const QColor white(Qt::white);

    QPainterPath shoulders;
    shoulders.addEllipse(at(0.5, 0.17), 0.30 * side, 0.17 * side);
    QLinearGradient navy(at(0.5, 0.0), at(0.5, 0.34));
    navy.setColorAt(0, Brand::navy());
    navy.setColorAt(1, Brand::blue());
    painter.fillPath(shoulders, navy);

    QPainterPath head;
    head.setFillRule(Qt::WindingFill);
    head.addPath(WendlowMark::ringPath(side));
    head.addPath(strokedPath(WendlowMark::ringPath(side), 0.055 * side));
    head.addPath(WendlowMark::earsPath(side));
    head.addPath(strokedPath(WendlowMark::earsPath(side), 0.018 * side));
    QLinearGradient blue(at(0.3, 0.3), at(0.62, 0.8));
    blue.setColorAt(0, Brand::hex(0x3B8CFF));
    blue.setColorAt(1, Brand::hex(0x1D3FC0));
    painter.fillPath(head, blue);

    // Inner ears and the outline of the face: the mark itself.
    QPainterPath innerEars;
    for (const QPolygonF &ear : WendlowMark::earsPath(side).toSubpathPolygons()) {
        QPointF centre;
        for (const QPointF &corner : ear)
            centre += corner / ear.size();
        QTransform shrink;
        shrink.translate(centre.x(), centre.y());
        shrink.scale(0.62, 0.62);
        shrink.translate(-centre.x(), -centre.y());
        innerEars.addPolygon(shrink.map(ear));
    }
    innerEars = innerEars.subtracted(WendlowMark::ringPath(side));
    painter.fillPath(innerEars, Brand::hex(0xFC8C26, 0.85));
    painter.strokePath(WendlowMark::ringPath(side), QPen(white, 0.055 * side * 0.35));

    // Eyes with a glint.
    for (const double x : {0.43, 0.57}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white);
        painter.drawEllipse(at(x, 0.56), 0.036 * side, 0.044 * side);
        painter.setBrush(Brand::navy());
        painter.drawEllipse(at(x + 0.004, 0.553), 0.021 * side, 0.028 * side);
        painter.setBrush(white);
        painter.drawEllipse(at(x + 0.011, 0.566), 0.007 * side, 0.007 * side);
    }

    // The nose on the mark's orange baseline, and the smile under it.
    QPainterPath nose;
    nose.moveTo(at(0.478, 0.50));
    nose.lineTo(at(0.522, 0.50));
    nose.lineTo(at(0.5, 0.476));
    nose.closeSubpath();
    painter.setBrush(Brand::orange());
    painter.setPen(QPen(Brand::orange(), 0.008 * side, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(nose);
    painter.setBrush(Qt::NoBrush);
    QPainterPath smile;
    smile.moveTo(at(0.46, 0.462));
    smile.quadTo(at(0.48, 0.445), at(0.5, 0.468));
    smile.quadTo(at(0.52, 0.445), at(0.54, 0.462));
    painter.setPen(QPen(white, 0.009 * side, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(smile);

    // Whiskers.
    painter.setPen(QPen(QColor(255, 255, 255, 190), 0.006 * side, Qt::SolidLine, Qt::RoundCap));
    for (const double lift : {-0.018, 0.0, 0.018}) {
        painter.drawLine(at(0.40, 0.49 + lift), at(0.31, 0.49 + 2.2 * lift));
        painter.drawLine(at(0.60, 0.49 + lift), at(0.69, 0.49 + 2.2 * lift));
    }

    // The voice: the mark's sound bars on the chest.
    QTransform chest;
    chest.translate(0.5 * side, 0.19 * side);
    chest.scale(0.32, 0.32);
    chest.translate(-0.5 * side, -0.5 * side);
    painter.setPen(QPen(white, 13.0 / 512 * side * 0.32, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(chest.map(WendlowMark::barsPath(side)));
    return image;
}

bool writePortrait(const QDir &resources)
{
    return resources.mkpath(QStringLiteral("Images"))
        && drawTiko(880).save(resources.filePath(QStringLiteral("Images/TikoPortrait.png")));
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlow-draw-images <App/Resources folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    if (!resources.exists() || !writeIcons(resources) || !writePortrait(resources)) {
        std::fprintf(stderr, "wendlow-draw-images: could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
