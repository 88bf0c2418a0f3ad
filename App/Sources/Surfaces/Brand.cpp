#include "Surfaces/Brand.h"

#include <QApplication>
#include <QFontDatabase>

namespace Brand {

namespace {

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

// Text styles of the design, in points. Inter stands in for the rounded system font: it is
// a clear, friendly sans serif that Debian ships.
QFont styled(double points, QFont::Weight weight)
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        return families.contains(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                           : QApplication::font().family();
    }();
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

QColor blue() { return rgb(0.11, 0.31, 0.85); }
QColor navy() { return rgb(0.04, 0.09, 0.25); }
QColor skyBlue() { return rgb(59 / 255.0, 140 / 255.0, 1.0); }
QColor orange() { return rgb(249 / 255.0, 115 / 255.0, 22 / 255.0); }
QColor glowOrange() { return rgb(252 / 255.0, 140 / 255.0, 38 / 255.0); }
QColor warning() { return rgb(1.0, 149 / 255.0, 0.0); }
QColor red() { return rgb(1.0, 59 / 255.0, 48 / 255.0); }
QColor green() { return rgb(40 / 255.0, 167 / 255.0, 69 / 255.0); }

QColor accentColor() { return blue(); }

QColor brandText(bool darkBackground)
{
    return darkBackground ? hex(0x8FB4FF) : hex(0x1C4FD9);
}

QColor hex(quint32 value, double alpha)
{
    return QColor::fromRgbF(float(((value >> 16) & 0xFF) / 255.0), float(((value >> 8) & 0xFF) / 255.0),
                            float((value & 0xFF) / 255.0), float(alpha));
}

namespace Font {
QFont hero() { return styled(22, QFont::Bold); }
QFont bandName() { return styled(15, QFont::Bold); }
QFont stepTitle() { return styled(17, QFont::Bold); }
QFont rowTitle() { return styled(13, QFont::DemiBold); }
QFont rowDetail() { return styled(12, QFont::Normal); }
QFont setupText() { return styled(14, QFont::Normal); }
QFont bodySemibold() { return styled(13, QFont::DemiBold); }
QFont body() { return styled(13, QFont::Normal); }
QFont callout() { return styled(12, QFont::Normal); }
QFont code()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    return font;
}
QFont title2() { return styled(17, QFont::DemiBold); }
QFont title3() { return styled(15, QFont::Normal); }
QFont caption() { return styled(10, QFont::Normal); }
} // namespace Font

} // namespace Brand
