/*
 * Blurs only the coverage of an image and repaints it in one flat colour, which makes a soft
 * shadow or glow out of a filled shape. of() draws the shape and hands the image to blurAlpha(),
 * which copies the alpha out, averages it along rows and columns, and writes it back with the
 * colour it found.
 */
#include "Surfaces/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace SoftShadow {

void blurAlpha(QImage &image, int radius)
{
    if (radius < 1 || image.isNull())
        return;
    // The loops below read and write each pixel as a premultiplied QRgb, so other formats are
    // converted first.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(line[x]);
    }
    std::vector<int> scratch(alpha.size());
    const auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const auto index = [&](int o, int i) { return horizontal ? size_t(o) * w + i : size_t(i) * w + o; };
        for (int o = 0; o < outer; ++o) {
            int sum = 0;
            // Positions outside the image repeat the edge pixel, so the divisor stays the same
            // everywhere.
            for (int i = -radius; i <= radius; ++i)
                sum += alpha[index(o, std::clamp(i, 0, inner - 1))];
            for (int i = 0; i < inner; ++i) {
                // With radius 1 the row 0, 255, 0 becomes 85, 85, 85.
                scratch[index(o, i)] = sum / (2 * radius + 1);
                sum += alpha[index(o, std::min(i + radius + 1, inner - 1))] - alpha[index(o, std::max(i - radius, 0))];
            }
        }
        alpha.swap(scratch);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    // Keep the colour of the first opaque pixel; only the coverage is blurred.
    QRgb colour = qRgb(0, 0, 0);
    // A fully opaque premultiplied pixel holds its plain colour; without one the result is black.
    for (int y = 0, found = 0; y < h && !found; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 255) {
                colour = line[x];
                found = 1;
                break;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha[size_t(y) * w + x]));
    }
}

QImage of(const QPainterPath &shape, const QSize &size, int radius, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour's own alpha is dropped, so that blurAlpha() can find opaque pixels.
    painter.fillPath(shape, QColor(color.red(), color.green(), color.blue()));
    painter.end();
    blurAlpha(image, radius);
    return image;
}

} // namespace SoftShadow
