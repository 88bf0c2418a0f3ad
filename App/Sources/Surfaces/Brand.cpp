/*
 * Supplies the application's colours and fonts as functions, so that its surfaces share one set of
 * values. Apart from code(), the fonts are built by styled() from fontFamily(), a pixel size and a
 * weight. The QApplication must exist before the first font is asked for, because the family is
 * looked up then and kept for the rest of the run.
 */
#include "Surfaces/Brand.h"

#include <QApplication>
#include <QFontDatabase>
#include <QToolTip>

namespace Brand {

namespace {

// Takes channels from 0 to 1 and gives an opaque colour. Channels written as bytes are divided by
// 255 first: the red of orange() is 249 / 255, about 0.976.
QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

// The size is in pixels, not points, so it does not follow the desktop's font DPI.
QFont styled(int pixels, QFont::Weight weight)
{
    QFont font(fontFamily());
    font.setPixelSize(pixels);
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
    // The lighter blue goes on dark backgrounds and the deeper one on light, so the text stands
    // out on both.
    return darkBackground ? hex(0x8FB4FF) : hex(0x1C4FD9);
}

QString fontFamily()
{
    // Inter stands in for the rounded system font: a clear, friendly sans serif that Debian
    // ships.
    static const QString family = [] {
        // Without Inter installed, the family of the application's current font is used instead.
        const QString inter = QStringLiteral("Inter");
        return QFontDatabase::families().contains(inter) ? inter : QApplication::font().family();
    }();
    return family;
}

void applyApplicationFont()
{
    const QFont body = Font::body();
    QApplication::setFont(body);
    // Platform themes give some classes fonts of their own (menus, headers, tooltips).
    for (const char *className : {"QWidget", "QAbstractButton", "QPushButton", "QToolButton", "QCheckBox",
                                  "QRadioButton", "QLineEdit", "QTextEdit", "QPlainTextEdit", "QTextBrowser",
                                  "QComboBox", "QAbstractSpinBox", "QSpinBox", "QMenu", "QMenuBar", "QTabBar",
                                  "QAbstractItemView", "QListView", "QTreeView", "QTableView", "QHeaderView",
                                  "QLabel", "QGroupBox", "QToolTip", "QTipLabel", "QMessageBox"})
        QApplication::setFont(body, className);
    QToolTip::setFont(body);
}

QColor hex(quint32 value, double alpha)
{
    // Reads the value as 0xRRGGBB: 0x8FB4FF gives red 143, green 180 and blue 255, each divided by
    // 255. Bits above the lowest 24 are masked off, so transparency comes only from alpha.
    return QColor::fromRgbF(float(((value >> 16) & 0xFF) / 255.0), float(((value >> 8) & 0xFF) / 255.0),
                            float((value & 0xFF) / 255.0), float(alpha));
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    // Moves each channel, alpha included, the given share of the way: from 0.2 to 0.6 with a share
    // of 0.25 gives 0.2 + 0.4 * 0.25 = 0.3. A share of 0 gives the first colour and 1 the second.
    const auto step = [share](float a, float b) { return float(a + (b - a) * share); };
    return QColor::fromRgbF(step(from.redF(), to.redF()), step(from.greenF(), to.greenF()),
                            step(from.blueF(), to.blueF()), step(from.alphaF(), to.alphaF()));
}

namespace Font {
QFont hero() { return styled(Size::title, QFont::Bold); }
QFont bandName() { return styled(Size::title3, QFont::Bold); }
QFont stepTitle() { return styled(Size::title2, QFont::Bold); }
QFont rowTitle() { return styled(Size::body, QFont::DemiBold); }
QFont rowDetail() { return styled(Size::callout, QFont::Normal); }
QFont setupText() { return styled(Size::setupText, QFont::Normal); }
QFont bodySemibold() { return styled(Size::body, QFont::DemiBold); }
QFont body() { return styled(Size::body, QFont::Normal); }
QFont callout() { return styled(Size::callout, QFont::Normal); }
QFont subheadline() { return styled(Size::subheadline, QFont::Normal); }
QFont code()
{
    // Starts from the system's fixed-width font, not the brand family, so that characters line up
    // in columns. The hint and the fixed pitch steer Qt to another monospaced font if that one
    // cannot be matched.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(Size::code);
    return font;
}
QFont title2() { return styled(Size::title2, QFont::DemiBold); }
QFont title3() { return styled(Size::title3, QFont::Normal); }
QFont caption() { return styled(Size::caption, QFont::Normal); }
} // namespace Font

} // namespace Brand
