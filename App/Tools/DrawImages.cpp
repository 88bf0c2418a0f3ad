// Draws the application's committed images from the brand mark's own shapes:
//   wendlow-draw-images <App/Resources folder>
// writes Icons/hicolor/<n>x<n>/apps/com.pardu.wendlow.png for the installed icon sizes.
// Run it again after the mark changes and commit what it writes.
#include "Surfaces/WendlowMarkView.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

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

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wendlow-draw-images <App/Resources folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    if (!resources.exists() || !writeIcons(resources)) {
        std::fprintf(stderr, "wendlow-draw-images: could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
