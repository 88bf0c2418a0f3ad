/*
 * Checks fonts, colours, shapes and padding by building real widgets and, for much of it, sampling
 * the pixels they paint. initTestCase starts the shared theme once, and the appearance is then
 * global state: tests switch it with setDark before they build or grab, and cleanup returns it to
 * light. A pixel test shows its host, waits until it is exposed, grabs it and compares samples by
 * channel difference or contrast ratio, with a small tolerance for antialiasing and rounding. The
 * tone tests need no window and calculate from the two palettes directly.
 */
#include "ControlContrast.h"
#include "Help/HelpPageModel.h"
#include "Help/LicensesSheet.h"
#include "Help/SupportInfoSheet.h"
#include "Pages/FileDropArea.h"
#include "Pages/SearchBox.h"
#include "Services/AppAppearance.h"
#include "Services/AppTheme.h"
#include "Setup/SetupButtons.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/CardBackground.h"
#include "Surfaces/TextTone.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Relative luminance as WCAG uses it: each sRGB channel is made linear, then weighted by how
// bright the eye sees it. Black gives 0 and white gives 1. Alpha is ignored, so a translucent
// colour has to go through over() first.
double luminance(const QColor &color)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// The order of the arguments does not matter, as the lighter colour always goes on top of the
// fraction. Equal colours give 1, and black on white gives 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A translucent fill laid over an opaque background.
QColor over(const QColor &background, const QColor &fill)
{
    // Each channel is mixed by the fill's alpha: black at alpha 0.25 over white gives 0.75. The
    // result is opaque and the background's own alpha is not looked at, so stacked fills must be
    // flattened from the bottom up.
    const double a = fill.alphaF();
    return QColor::fromRgbF(float(background.redF() * (1 - a) + fill.redF() * a),
                            float(background.greenF() * (1 - a) + fill.greenF() * a),
                            float(background.blueF() * (1 - a) + fill.blueF() * a));
}

// The largest gap in a single channel, from 0 to 255, with alpha left out: (10, 20, 30) against
// (12, 20, 25) gives 5. The tolerances in the pixel tests are in this unit.
int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The pass through the event loop delivers what the switch has posted before the caller builds or
// grabs widgets. A test that watches an existing widget change should still wait for it, as
// tonedTextFollowsTheAppearance does.
void setDark(bool dark)
{
    AppAppearance::setCurrent(dark ? AppAppearance::dark : AppAppearance::light);
    QCoreApplication::processEvents();
}

// Columns inside a button's frame with ink on the middle rows: pixels unlike those of the same
// row at a column inside the padding (the bevel shades only from top to bottom).
QList<bool> inkColumns(const QImage &image, int blankColumn)
{
    // One flag per column. Comparing within a row keeps a top-to-bottom shade from counting as
    // ink, and only the middle half is read: rows 6 to 17 of a 24-pixel button. The blank column
    // must lie in the padding, for if it fell on a glyph the plain fill would count as ink.
    QList<bool> ink(image.width(), false);
    // The frame's own columns are not ink.
    for (int x = 3; x < image.width() - 3; ++x)
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            if (difference(image.pixel(x, y), image.pixel(blankColumn, y)) > 60)
                ink[x] = true;
    return ink;
}

// The widget paints itself into the picture, so another window lying over it does no harm. Callers
// index the image with widget coordinates, which fit only while one logical pixel is one image
// pixel. RGB32 gives all grabs the same pixel layout.
QImage grabbed(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A plain colour behind the widgets on it, as a picture would be: their palette is left alone.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(const QColor &colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

using Maker = std::function<QWidget *(QWidget *parent)>;
using ButtonMaker = std::function<QPushButton *(QWidget *host)>;

} // namespace

// QTest::addColumn and QFETCH carry their values through QVariant, which needs these types
// registered. The macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Maker)
Q_DECLARE_METATYPE(ButtonMaker)
Q_DECLARE_METATYPE(TextTone::Tone)

class TestBrandStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The class fonts go in before the theme starts, so that it has something to overcome: a font
    // set for a class beats the application's general one. QAbstractItemView also covers its
    // subclasses, which takes in the list, the tree and the combo box's list. If one of these
    // fonts survived, everyControlUsesTheBodyFont would find the wrong family.
    void initTestCase()
    {
        // What a desktop theme does: fonts of its own for some classes.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9), "QMenu");
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9), "QTabBar");
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9), "QAbstractItemView");
        // The desktop's preference is stated before start(), and the appearance is then set
        // outright, so that the tests begin in light whatever the machine they run on prefers.
        AppTheme::shared().setDesktopPrefersDark(false);
        AppTheme::shared().start();
        setDark(false);
    }

    // Qt Test calls this after each data row, also after a failed one. A failing QVERIFY leaves
    // the test function at once, so a test could not be relied on to put light back itself.
    void cleanup() { setDark(false); }

    // The expected sizes are written out as numbers and not taken from Brand::Font::Size, so that
    // a changed constant shows up here as a failure.
    void textRoles_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("weight");
        QTest::addRow("title") << Brand::Font::hero() << 22 << int(QFont::Bold);
        QTest::addRow("title 2") << Brand::Font::title2() << 17 << int(QFont::DemiBold);
        QTest::addRow("title 3") << Brand::Font::title3() << 15 << int(QFont::Normal);
        QTest::addRow("setup text") << Brand::Font::setupText() << 14 << int(QFont::Normal);
        QTest::addRow("body") << Brand::Font::body() << 13 << int(QFont::Normal);
        QTest::addRow("body semibold") << Brand::Font::bodySemibold() << 13 << int(QFont::DemiBold);
        QTest::addRow("callout") << Brand::Font::callout() << 12 << int(QFont::Normal);
        QTest::addRow("subheadline") << Brand::Font::subheadline() << 11 << int(QFont::Normal);
        QTest::addRow("caption") << Brand::Font::caption() << 10 << int(QFont::Normal);
        QTest::addRow("step title") << Brand::Font::stepTitle() << 17 << int(QFont::Bold);
        QTest::addRow("band name") << Brand::Font::bandName() << 15 << int(QFont::Bold);
        QTest::addRow("row title") << Brand::Font::rowTitle() << 13 << int(QFont::DemiBold);
        QTest::addRow("row detail") << Brand::Font::rowDetail() << 12 << int(QFont::Normal);
    }

    void textRoles()
    {
        QFETCH(QFont, font);
        QFETCH(int, pixels);
        QFETCH(int, weight);
        QCOMPARE(font.pixelSize(), pixels);
        // Qt reports a point size of -1 for a font that was set in pixels. A font set in points
        // would change its height with the screen's resolution.
        QCOMPARE(font.pointSizeF(), -1.0);
        QCOMPARE(int(font.weight()), weight);
        // QFont holds only what was asked for, while QFontInfo tells what was found. If Inter were
        // not available to the application, the family here would be that of the substitute.
        const QFontInfo resolved(font);
        QCOMPARE(resolved.family(), QStringLiteral("Inter"));
        QCOMPARE(resolved.pixelSize(), pixels);
    }

    void theCodeStyleIsFixedWidth()
    {
        const QFont code = Brand::Font::code();
        QCOMPARE(code.pixelSize(), 11);
        QCOMPARE(code.pointSizeF(), -1.0);
        QVERIFY(QFontInfo(code).fixedPitch());
        // The fixed-pitch flag is the font's own statement, so the advances of a narrow and a wide
        // letter are measured as well.
        const QFontMetrics metrics(code);
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(QFontInfo(code).pixelSize(), 11);
    }

    // Each maker builds its control as a child of the widget it is given, so the test's window
    // deletes it. The combo box list row returns the view inside the combo box rather than the
    // box, because item views have a class font of their own to overcome.
    void everyControlUsesTheBodyFont_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addRow("push button") << Maker([](QWidget *p) { return new QPushButton(QStringLiteral("Copy"), p); });
        QTest::addRow("line edit") << Maker([](QWidget *p) { return new QLineEdit(p); });
        QTest::addRow("combo box") << Maker([](QWidget *p) { return new QComboBox(p); });
        QTest::addRow("combo box list") << Maker([](QWidget *p) { return (new QComboBox(p))->view(); });
        QTest::addRow("spin box") << Maker([](QWidget *p) { return new QSpinBox(p); });
        QTest::addRow("check box") << Maker([](QWidget *p) { return new QCheckBox(QStringLiteral("Sound"), p); });
        QTest::addRow("radio button") << Maker([](QWidget *p) { return new QRadioButton(QStringLiteral("On"), p); });
        QTest::addRow("menu") << Maker([](QWidget *p) { return new QMenu(p); });
        QTest::addRow("list view") << Maker([](QWidget *p) { return new QListView(p); });
        QTest::addRow("tree view") << Maker([](QWidget *p) { return new QTreeView(p); });
        QTest::addRow("tab bar") << Maker([](QWidget *p) { return new QTabBar(p); });
        QTest::addRow("plain text edit") << Maker([](QWidget *p) { return new QPlainTextEdit(p); });
        QTest::addRow("label") << Maker([](QWidget *p) { return new QLabel(p); });
    }

    void everyControlUsesTheBodyFont()
    {
        QFETCH(Maker, make);
        QWidget window;
        // The control is never shown, so the font has to be right as soon as the control exists
        // under its parent.
        QWidget *control = make(&window);
        const QFontInfo resolved(control->font());
        QCOMPARE(resolved.family(), QStringLiteral("Inter"));
        QCOMPARE(resolved.pixelSize(), Brand::Font::Size::body);
    }

    void listRowsUseTheBodyFont()
    {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("Built-in Microphone")));
        QListView view;
        view.setModel(&model);
        QStyleOptionViewItem option;
        // initFrom fills in the state, the palette and the font metrics but not the option's font,
        // which is why the view's font is copied by hand on the next line.
        option.initFrom(&view);
        option.font = view.font();
        QCOMPARE(QFontInfo(option.font).family(), QStringLiteral("Inter"));
        QCOMPARE(QFontInfo(option.font).pixelSize(), Brand::Font::Size::body);
    }

    void tooltipsAndTheGuideUseTheBodyFont()
    {
        QCOMPARE(QFontInfo(QToolTip::font()).family(), QStringLiteral("Inter"));
        QCOMPARE(QToolTip::font().pixelSize(), Brand::Font::Size::body);

        QWidget anchor;
        anchor.show();
        QToolTip::showText(QPoint(10, 10), QStringLiteral("Pick one or more audio or video files"), &anchor);
        QWidget *tip = nullptr;
        // Qt's tooltip label is a private class, so it is looked for by class name among the
        // visible top-level widgets. The search is repeated for up to five seconds, since the
        // label need not be there when showText returns.
        QTRY_VERIFY_WITH_TIMEOUT((tip = [] {
                                      for (QWidget *widget : QApplication::topLevelWidgets())
                                          if (widget->inherits("QTipLabel") && widget->isVisible())
                                              return widget;
                                      // The cast gives both return statements the type QWidget *,
                                      // without which the lambda's return type could not be
                                      // deduced.
                                      return static_cast<QWidget *>(nullptr);
                                  }()),
                                 5000);
        QCOMPARE(QFontInfo(tip->font()).family(), QStringLiteral("Inter"));
        QCOMPARE(QFontInfo(tip->font()).pixelSize(), Brand::Font::Size::body);
        QToolTip::hideText();

        HelpPageModel guide;
        const QFont text = guide.browser()->document()->defaultFont();
        QCOMPARE(QFontInfo(text).family(), QStringLiteral("Inter"));
        QCOMPARE(text.pixelSize(), Brand::Font::Size::body);
        // The zoom stays in whole pixels.
        guide.zoom(1.3);
        // The body size is 13, and 13 × 1.3 = 16.9, so 17 is expected. The browser and its
        // document hold separate fonts, and both have to follow the zoom.
        QCOMPARE(guide.browser()->font().pixelSize(), 17);
        QCOMPARE(guide.browser()->document()->defaultFont().pixelSize(), 17);
        guide.zoom(1.0);
    }

    void prominentButtonsAreBrandBlue_data()
    {
        QTest::addColumn<ButtonMaker>("make");
        QTest::addColumn<bool>("dark");
        // The makers return the button itself, which may lie deep inside the widget built around
        // it. The host is that widget's parent and deletes it with everything in it.
        const ButtonMaker setup = [](QWidget *host) {
            auto *buttons = new SetupButtons(host);
            buttons->set(true, true, QStringLiteral("Continue"));
            return buttons->nextButton();
        };
        const ButtonMaker licences = [](QWidget *host) {
            return (new LicensesSheet(LicensesSheet::bundledFolder, host))->doneButton();
        };
        const ButtonMaker support = [](QWidget *host) { return (new SupportInfoSheet(SupportInfo{}, host))->emailButton(); };
        const ButtonMaker files = [](QWidget *host) { return (new FileDropArea(host))->chooseButton(); };
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("setup Continue, %s", look) << setup << dark;
            QTest::addRow("licences Done, %s", look) << licences << dark;
            QTest::addRow("support Copy and Email Support, %s", look) << support << dark;
            QTest::addRow("files Choose Files, %s", look) << files << dark;
        }
    }

    void prominentButtonsAreBrandBlue()
    {
        QFETCH(ButtonMaker, make);
        QFETCH(bool, dark);
        setDark(dark);
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        QPushButton *button = make(&host);
        // Where the button shares the host's window, the widget around it goes into the layout.
        // Where it sits in a sheet that is a window of its own, showing the host would not show
        // it, so the button alone is taken out: adding it to the layout moves it under the host.
        layout->addWidget(button->window() == &host ? button->parentWidget() : button);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A focus ring could colour the pixels that are sampled below.
        button->clearFocus();
        const QImage image = grabbed(button);
        // The fill at the middle of the left padding, and a white title.
        const QColor fill = image.pixelColor(BrandStyle::buttonPadding / 2 + 1, image.height() / 2);
        QVERIFY2(difference(fill.rgb(), Brand::blue().rgb()) <= 6,
                 qPrintable(QStringLiteral("fill %1, expected %2").arg(fill.name(), Brand::blue().name())));
        // One pixel close to white is enough. Thin strokes are blended with the fill at their
        // edges, so the limit of 20 leaves room for a stroke that never reaches full white.
        bool white = false;
        for (int x = 0; x < image.width() && !white; ++x)
            for (int y = 0; y < image.height() && !white; ++y)
                white = difference(image.pixel(x, y), qRgb(255, 255, 255)) <= 20;
        QVERIFY2(white, "no white title on the button");
        // This one compares the two colours themselves, without the picture, against the 4.5:1
        // that WCAG asks of normal text.
        QVERIFY(contrast(Qt::white, Brand::blue()) >= 4.5);

        button->setEnabled(false);
        const QImage disabled = grabbed(button);
        // The same spot as before, now more than 40 away from the brand blue in at least one
        // channel, so that a disabled button cannot be taken for an enabled one.
        const QColor disabledFill = disabled.pixelColor(BrandStyle::buttonPadding / 2 + 1, disabled.height() / 2);
        QVERIFY2(difference(disabledFill.rgb(), Brand::blue().rgb()) > 40, qPrintable(disabledFill.name()));
    }

    // A disabled prominent button (setup's Continue before the permissions are given) still
    // reads as a button, on the window and over the setup window's picture: the same opaque fill
    // on both, and its title at 3:1 or more on that fill.
    void disabledProminentButtonsStillRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("picture");
        // The portrait's shade where it lies behind Continue.
        QTest::addRow("light") << false << QColor(0xDE, 0xE3, 0xF3);
        QTest::addRow("dark") << true << QColor(0x1F, 0x24, 0x34);
    }

    void disabledProminentButtonsStillRead()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, picture);
        setDark(dark);
        QList<QColor> fills;
        // The same button is built twice, first over the window's colour and then over the
        // picture's shade, and the two fills are compared after the loop. Each host lives for one
        // pass and takes its buttons with it.
        for (const QColor &behind : {qApp->palette().color(QPalette::Window), picture}) {
            Backdrop host(behind);
            auto *layout = new QHBoxLayout(&host);
            layout->setContentsMargins(12, 12, 12, 12);
            auto *buttons = new SetupButtons;
            buttons->set(false, false, QStringLiteral("Continue"));
            layout->addWidget(buttons);
            host.resize(420, host.sizeHint().height());
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            QPushButton *button = buttons->nextButton();
            QVERIFY(!button->isEnabled());
            const QImage image = grabbed(&host);
            const QRect area(button->mapTo(&host, QPoint(0, 0)), button->size());
            // Half of the padding in from the left edge lies between the frame and the title, so
            // this pixel is the bare fill.
            const QColor fill = image.pixelColor(area.left() + BrandStyle::largeButtonPadding / 2, area.center().y());
            fills << fill;
            // Starts at 1, the ratio of a colour to itself. The strongest pixel stands for the
            // title, since the edges of its letters are blended with the fill and would read too
            // low. The area searched is inset by the padding and by 4 pixels above and below,
            // which keeps the surroundings and the frame out of the measurement.
            double label = 1;
            const QRect inside = area.adjusted(BrandStyle::largeButtonPadding, 4, -BrandStyle::largeButtonPadding, -4);
            for (int py = inside.top(); py <= inside.bottom(); ++py)
                for (int px = inside.left(); px <= inside.right(); ++px)
                    label = std::max(label, TextContrast::ratio(image.pixelColor(px, py), fill));
            QVERIFY2(label >= 3.0, qPrintable(QStringLiteral("label %1:1 on %2 over %3").arg(label).arg(fill.name(), behind.name())));
        }
        // A translucent fill would let part of the difference between the two backgrounds through,
        // while an opaque one gives the same colour twice. The 2 allows for rounding.
        QVERIFY2(difference(fills.first().rgb(), fills.last().rgb()) <= 2,
                 qPrintable(QStringLiteral("fill %1 on the window, %2 over the picture").arg(fills.first().name(), fills.last().name())));
    }

    // A disabled prominent button is the prominent button dimmed as a whole, beside the plain
    // Back: its blue fill and its white title each seen at about half opacity over the window (one
    // share for both), no outline of another colour, where the disabled plain button stays grey.
    void disabledProminentButtonsStayBrandBlue_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void disabledProminentButtonsStayBrandBlue()
    {
        QFETCH(bool, dark);
        setDark(dark);
        const QColor window = qApp->palette().color(QPalette::Window);
        Backdrop host(window);
        auto *layout = new QHBoxLayout(&host);
        auto *buttons = new SetupButtons;
        buttons->set(true, false, QStringLiteral("Continue"));
        layout->addWidget(buttons);
        host.resize(420, host.sizeHint().height());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QPushButton *next = buttons->nextButton();
        QPushButton *back = buttons->backButton();
        QVERIFY(!next->isEnabled());
        // Disabled as well, so that the plain button can be compared with the prominent one in the
        // same state and the same picture.
        back->setEnabled(false);
        const QImage image = grabbed(&host);
        // Takes x in the button's own coordinates and reads at half its height, mapped into the
        // picture of the whole host.
        const auto at = [&image, &host](const QPushButton *button, int x) {
            return image.pixelColor(button->mapTo(&host, QPoint(x, button->height() / 2)));
        };
        // How far `shade` lies from the window towards `full`, and how far off that line.
        struct Share
        {
            double share;
            double off;
        };
        // Projects the step from the window to the shade onto the step from the window to the full
        // colour. With a window of (240, 240, 240) and a full colour of (40, 40, 240), a shade of
        // (140, 140, 240) has share 0.5 and off 0. A shade of (140, 150, 240) has share 0.475,
        // which predicts 145 in red and green, so off is 5. The full colour must differ from the
        // window, or the division is by zero.
        const auto shareOf = [&window](const QColor &shade, const QColor &full) {
            const double towards[] = {full.redF() - window.redF(), full.greenF() - window.greenF(), full.blueF() - window.blueF()};
            const double seen[] = {shade.redF() - window.redF(), shade.greenF() - window.greenF(), shade.blueF() - window.blueF()};
            double along = 0, length = 0;
            for (int i = 0; i < 3; ++i)
                along += seen[i] * towards[i], length += towards[i] * towards[i];
            const double share = along / length;
            double off = 0;
            for (int i = 0; i < 3; ++i)
                off = std::max(off, std::abs(seen[i] - share * towards[i]) * 255);
            return Share{share, off};
        };
        const QColor fill = at(next, BrandStyle::largeButtonPadding / 2);
        const Share filled = shareOf(fill, Brand::blue());
        const QString fillText = QStringLiteral("fill %1 over the window %2: %3 of the way to %4, %5 off it")
                                     .arg(fill.name(), window.name())
                                     .arg(filled.share, 0, 'f', 2)
                                     .arg(Brand::blue().name())
                                     .arg(filled.off, 0, 'f', 1);
        // The share says how opaque the fill looks, and off catches a fill that was mixed with
        // some other colour, such as grey, and so left the line between window and blue.
        QVERIFY2(filled.share >= 0.45 && filled.share <= 0.7 && filled.off <= 4, qPrintable(fillText));
        // The edge at the middle of its height is the fill, not an outline.
        const QColor edge = at(next, 1);
        QVERIFY2(difference(edge.rgb(), fill.rgb()) <= 6, qPrintable(QStringLiteral("edge %1 on the fill %2").arg(edge.name(), fill.name())));
        const QColor plain = at(back, BrandStyle::largeButtonPadding / 2);
        // Saturation tells grey from blue whatever the brightness, so one comparison serves both
        // appearances.
        QVERIFY2(plain.hsvSaturation() < fill.hsvSaturation() / 2,
                 qPrintable(QStringLiteral("Back %1 beside Continue %2").arg(plain.name(), fill.name())));
        // The title: its pixel that stands out most from the fill is white seen at the fill's share.
        const QRect inside(next->mapTo(&host, QPoint(BrandStyle::largeButtonPadding, 4)),
                           next->size() - QSize(2 * BrandStyle::largeButtonPadding, 8));
        // The fill is the starting point because its ratio to itself is 1, so any pixel that
        // stands out more replaces it. If no title were painted, the fill itself would be judged
        // as the title.
        QColor title = fill;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (const QColor pixel = image.pixelColor(x, y); TextContrast::ratio(pixel, fill) > TextContrast::ratio(title, fill))
                    title = pixel;
        const Share titled = shareOf(title, Qt::white);
        // A light window lies so near white that only "between the window and white" can be told.
        const bool measurable = difference(window.rgb(), qRgb(255, 255, 255)) > 60;
        // The share is the distance covered divided by the distance from window to white. With a
        // window at 245 that distance is 10 levels, so rounding by one level moves the share by
        // 0.1, more than the 0.08 allowed. In that case only the range from 0 to 1.1 is checked.
        const bool titleHolds = measurable ? std::abs(titled.share - filled.share) <= 0.08
                                           : titled.share >= 0 && titled.share <= 1.1;
        QVERIFY2(titleHolds && titled.off <= 6,
                 qPrintable(QStringLiteral("title %1: %2 of the way to white, %3 off it; %4")
                                .arg(title.name())
                                .arg(titled.share, 0, 'f', 2)
                                .arg(titled.off, 0, 'f', 1)
                                .arg(fillText)));
    }

    // Push buttons, prominent or not, at both sizes, and combo boxes have one shape: corners
    // of the prominent button's radius and a flat fill, the brand blue or the secondary fill.
    void controlsHaveOneShape_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        // Two appearances times five kinds. The kinds are plain words that controlsHaveOneShape
        // searches for "large" and "prominent", so a new kind must not contain either by chance.
        for (const bool dark : {false, true})
            for (const char *kind : {"push", "large push", "prominent", "large prominent", "combo box"})
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light") << QString::fromLatin1(kind) << dark;
    }

    void controlsHaveOneShape()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        setDark(dark);
        const QColor behind = qApp->palette().color(QPalette::Window);
        // The host has the palette's own window colour, so what shows around the rounded corners
        // can be compared with one known value.
        Backdrop host(behind);
        auto *layout = new QHBoxLayout(&host);
        QWidget *control = nullptr;
        if (kind == QLatin1String("combo box")) {
            auto *combo = new QComboBox;
            combo->addItem(QStringLiteral("Chime"));
            control = combo;
        } else {
            auto *button = new QPushButton(QStringLiteral("Continue"));
            // A search within the word, not a comparison, so that "large prominent" gets both the
            // size and the prominent look.
            if (kind.contains(QLatin1String("large")))
                button->setProperty("controlSize", QStringLiteral("large"));
            if (kind.contains(QLatin1String("prominent")))
                BrandStyle::makeProminent(button);
            control = button;
        }
        // Aligned to the left, the control keeps the width it asks for instead of being stretched
        // across the host.
        layout->addWidget(control, 0, Qt::AlignLeft);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = grabbed(control);
        // Prominent buttons are held to the brand blue, and plain buttons and combo boxes to the
        // secondary fill of the palette now in use, which is read after the appearance was
        // switched.
        const QColor fill = kind.contains(QLatin1String("prominent")) ? Brand::blue() : BrandStyle::secondaryFill(qApp->palette());
        // Rounded by the radius: the pixel next but one to a corner is outside the shape.
        for (const QPoint corner : {QPoint(1, 1), QPoint(image.width() - 2, image.height() - 2)})
            QVERIFY2(difference(image.pixel(corner), behind.rgb()) <= 8,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(image.pixelColor(corner).name()).arg(corner.x()).arg(corner.y())));
        // A flat fill, top to bottom.
        for (const int y : {image.height() / 4, image.height() / 2, image.height() * 3 / 4}) {
            // Column 3 lies just inside the left edge, clear of the title. For a picture 28 pixels
            // high the rows are 7, 14 and 21, and a gradient or bevel would make them differ from
            // the one expected colour.
            const QColor at = image.pixelColor(3, y);
            QVERIFY2(difference(at.rgb(), fill.rgb()) <= 2, qPrintable(QStringLiteral("%1 at row %2, expected %3").arg(at.name()).arg(y).arg(fill.name())));
        }
    }

    // The title of a disabled button, menu button or combo box reads at 3:1 or more on its fill,
    // in both appearances.
    void disabledTitlesRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true})
            for (const char *kind : {"push", "large push", "menu button", "combo box"})
                QTest::addRow("%s, %s", kind, dark ? "dark" : "light") << QString::fromLatin1(kind) << dark;
    }

    void disabledTitlesRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, dark);
        setDark(dark);
        QWidget host;
        host.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&host);
        // A button does not take ownership of the menu set on it, so the menu lives on the stack
        // of the test.
        QMenu choices;
        choices.addAction(QStringLiteral("Copy Merged Text"));
        QWidget *control = nullptr;
        if (kind == QLatin1String("combo box")) {
            auto *combo = new QComboBox;
            combo->addItem(QStringLiteral("Near where you’re typing"));
            control = combo;
        } else {
            auto *button = new QPushButton(QStringLiteral("Add"));
            if (kind == QLatin1String("large push"))
                button->setProperty("controlSize", QStringLiteral("large"));
            if (kind == QLatin1String("menu button"))
                button->setMenu(&choices);
            control = button;
        }
        control->setEnabled(false);
        layout->addWidget(control, 0, Qt::AlignLeft);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // ControlContrast measures the controls under the host against the picture taken of it.
        // What it finds is turned into text and collected, so a failure prints the whole list and
        // an empty list passes.
        QStringList lines;
        for (const LayoutFault &fault : ControlContrast::find(&host, host.grab().toImage()))
            lines += fault.lines(dark ? QStringLiteral("dark") : QStringLiteral("light"), LayoutFault::size(host.size()));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // Scroll bars have no arrow buttons, and their handle reads at 3:1 or more on the track.
    void scrollBarsHaveAHandleAndNoArrows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void scrollBarsHaveAHandleAndNoArrows()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QScrollArea scroll;
        auto *content = new QWidget;
        // At 1200 pixels the content is far taller than the 200-pixel scroll area, so a vertical
        // bar is needed and has a range to move in.
        content->setMinimumSize(200, 1200);
        scroll.setWidget(content);
        scroll.resize(240, 200);
        scroll.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scroll));
        QScrollBar *bar = scroll.verticalScrollBar();
        QVERIFY(bar->isVisible());
        // Filled by hand because QScrollBar keeps its own initStyleOption protected. The range,
        // page step and position have to match the bar, since a style works out the parts of a
        // scroll bar from them.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        // An empty rectangle means that the style gives the arrow no room, so there is nothing to
        // paint or click.
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
        // With the arrows gone, the groove has to take up the whole bar, or a dead strip would be
        // left at an end.
        QCOMPARE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar), bar->rect());
        QStringList lines;
        for (const LayoutFault &fault : ControlContrast::find(&scroll, scroll.grab().toImage()))
            lines += fault.lines(dark ? QStringLiteral("dark") : QStringLiteral("light"), LayoutFault::size(scroll.size()));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A menu's section titles (items that cannot be chosen) read at 4.5:1 as its other items do.
    void menuSectionTitlesRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void menuSectionTitlesRead()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QMenu menu;
        // A disabled action stands for a section title here, and the enabled one below gives the
        // picture an ordinary item as well.
        menu.addAction(QStringLiteral("Your text"))->setEnabled(false);
        menu.addAction(QStringLiteral("Copy Last Text"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Wendlow"))->setEnabled(false);
        // popup() returns at once, where exec() would block the test until the menu is closed.
        menu.popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QStringList lines;
        for (const LayoutFault &fault : ControlContrast::find(&menu, menu.grab().toImage()))
            lines += fault.lines(dark ? QStringLiteral("dark") : QStringLiteral("light"), LayoutFault::size(menu.size()));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    // A search box has the frame of every field: the same border and fill as a line edit beside it.
    void searchBoxesHaveTheFieldFrame_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void searchBoxesHaveTheFieldFrame()
    {
        QFETCH(bool, dark);
        setDark(dark);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setPlaceholderText(QStringLiteral("Add a word"));
        auto *search = new SearchBox(QStringLiteral("Search"));
        layout->addWidget(field);
        layout->addWidget(search);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Takes the focus away from the two fields, as the focused one could be drawn with a
        // different border and the comparison would then be between states, not between kinds of
        // field.
        window.setFocus();
        const QImage image = grabbed(&window);
        // Reads at half the height of each control, so the two need not be equally tall. An inset
        // of 0 is the border's column, and 3 lies past the border on the fill.
        const auto edge = [&image, &window](QWidget *control, int inset) {
            const QPoint at = control->mapTo(&window, QPoint(inset, control->height() / 2));
            return image.pixelColor(at);
        };
        QVERIFY2(difference(edge(field, 0).rgb(), edge(search, 0).rgb()) <= 8,
                 qPrintable(QStringLiteral("border %1, search box %2").arg(edge(field, 0).name(), edge(search, 0).name())));
        QVERIFY2(difference(edge(field, 3).rgb(), edge(search, 3).rgb()) <= 8,
                 qPrintable(QStringLiteral("fill %1, search box %2").arg(edge(field, 3).name(), edge(search, 3).name())));
    }

    // The kind decides how buttonsKeepTheirPadding builds and measures the button. "compact" at
    // the start makes it compact after it is shown, and "tool" at the end makes it a tool button
    // with a menu, so "compact tool" is both. The titles go through fromUtf8 because several end
    // in an ellipsis character.
    void buttonsKeepTheirPadding_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("kind");
        for (const char *title : {"Save as .txt…", "Copy Selected", "Clear Finished", "Get AI Cleanup", "Delete All…",
                                  "Copy and Email Support…", "OK"})
            QTest::addRow("%s", title) << QString::fromUtf8(title) << QStringLiteral("push");
        QTest::addRow("Download, large") << QStringLiteral("Download") << QStringLiteral("large");
        QTest::addRow("Try Again, large") << QStringLiteral("Try Again") << QStringLiteral("large");
        QTest::addRow("Merge Selected, menu button") << QStringLiteral("Merge Selected") << QStringLiteral("menu");
        QTest::addRow("Merge Selected, menu tool button") << QStringLiteral("Merge Selected") << QStringLiteral("tool");
        QTest::addRow("Copy Selected, made compact when shown") << QStringLiteral("Copy Selected")
                                                               << QStringLiteral("compact");
        QTest::addRow("Merge Selected, menu tool button made compact when shown")
            << QStringLiteral("Merge Selected") << QStringLiteral("compact tool");
    }

    void buttonsKeepTheirPadding()
    {
        QFETCH(QString, title);
        QFETCH(QString, kind);
        const bool large = kind == QLatin1String("large");
        const bool compact = kind.startsWith(QLatin1String("compact"));
        const bool menu = kind == QLatin1String("menu") || kind.endsWith(QLatin1String("tool"));
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        QMenu choices;
        choices.addAction(QStringLiteral("Copy Merged Text"));
        QAbstractButton *button = nullptr;
        if (kind.endsWith(QLatin1String("tool"))) {
            auto *tool = new QToolButton(&host);
            tool->setText(title);
            // With this mode a click anywhere on the tool button opens the menu.
            tool->setPopupMode(QToolButton::InstantPopup);
            tool->setMenu(&choices);
            button = tool;
        } else {
            auto *push = new QPushButton(title, &host);
            if (large)
                push->setProperty("controlSize", QStringLiteral("large"));
            if (menu)
                push->setMenu(&choices);
            button = push;
        }
        // Without the alignment the layout could stretch the button, and its size would no longer
        // equal its size hint as checked below.
        layout->addWidget(button, 0, Qt::AlignLeft);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        if (compact) {
            // Its own size given up for the compact one, and the layout told of it.
            const QSize own = button->sizeHint();
            BrandStyle::setCompact(button, true);
            // Only the width gives way: the hint loses compactSaving in width and nothing in
            // height.
            QCOMPARE(button->sizeHint(), own - QSize(BrandStyle::compactSaving(button), 0));
            // The layout resizes the button in a later pass of the event loop, so the new size is
            // waited for.
            QTRY_COMPARE(button->size(), button->sizeHint());
        }

        // Large is looked at first, but no kind is both large and compact, so the order of the two
        // does not matter.
        const int padding = large ? BrandStyle::largeButtonPadding
                                  : compact ? BrandStyle::compactButtonPadding : BrandStyle::buttonPadding;
        QCOMPARE(button->size(), button->sizeHint());
        QVERIFY(button->height() >= (large ? BrandStyle::largeButtonHeight : BrandStyle::buttonHeight));
        const int text = button->fontMetrics().horizontalAdvance(title);
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            // initFrom knows nothing of the menu, so the feature is set by hand. Without it the
            // style would be asked about a button that has no arrow to make room for.
            if (menu)
                option.features |= QStyleOptionButton::HasMenu;
            const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            QVERIFY2(text <= contents.width(),
                     qPrintable(QStringLiteral("text %1, contents %2").arg(text).arg(contents.width())));
            QVERIFY(contents.left() >= padding);
            // QRect::right() is the last column inside the rectangle, hence the extra 1. For a
            // button 100 wide with contents in columns 12 to 87, 100 - 1 - 87 leaves 12 blank
            // columns on the right.
            QVERIFY(push->width() - 1 - contents.right() >= padding);
        }
        // Holds for tool buttons too, which skip the block above: the title, the padding on both
        // sides and, with a menu, the arrow and the gap before it must fit in the width.
        QVERIFY(button->width() >= text + 2 * padding + (menu ? BrandStyle::menuArrowGap + BrandStyle::menuArrowWidth : 0));

        // On the picture: blank padding on both sides of the label, and the menu's arrow
        // apart from the label.
        const QList<bool> ink = inkColumns(grabbed(button), padding / 2);
        const int first = int(ink.indexOf(true));
        const int last = int(ink.lastIndexOf(true));
        // With no ink at all indexOf gives -1, which fails here, so a button painted without its
        // title does not pass. One column less than the padding is accepted, as the edge of a
        // letter may reach slightly past its measured place.
        QVERIFY2(first >= padding - 1, qPrintable(QStringLiteral("label starts at %1").arg(first)));
        QVERIFY2(button->width() - 1 - last >= padding - 1, qPrintable(QStringLiteral("ink ends at %1").arg(last)));
        if (menu) {
            // Walks left from the last ink, first across the arrow and then across the blank
            // columns before it. With the label in columns 12 to 60 and the arrow in 70 to 77, x
            // stops at 69 and the second loop counts 69 down to 61, a gap of 9.
            int x = last;
            while (x > 0 && ink[x])
                --x;
            int gap = 0;
            while (x > 0 && !ink[x]) {
                --x;
                ++gap;
            }
            QVERIFY2(gap >= 4, qPrintable(QStringLiteral("%1 blank columns between label and arrow").arg(gap)));
        }
    }

    void fieldsKeepTheirPadding_data()
    {
        QTest::addColumn<Maker>("make");
        // True only for makers that return a QLineEdit, because fieldsKeepTheirPadding casts the
        // widget to that type without checking it.
        QTest::addColumn<bool>("placeholder");
        QTest::addRow("line edit") << Maker([](QWidget *p) {
            auto *field = new QLineEdit(p);
            field->setPlaceholderText(QStringLiteral("Search"));
            return field;
        }) << true;
        QTest::addRow("22-pixel line edit") << Maker([](QWidget *p) {
            auto *field = new QLineEdit(p);
            field->setPlaceholderText(QStringLiteral("Add a word"));
            field->setFixedHeight(22);
            return field;
        }) << true;
        QTest::addRow("combo box") << Maker([](QWidget *p) {
            auto *combo = new QComboBox(p);
            combo->addItem(QStringLiteral("Last 7 days"));
            return combo;
        }) << false;
        QTest::addRow("spin box") << Maker([](QWidget *p) { return new QSpinBox(p); }) << false;
    }

    void fieldsKeepTheirPadding()
    {
        QFETCH(Maker, make);
        QFETCH(bool, placeholder);
        QWidget host;
        auto *layout = new QHBoxLayout(&host);
        QWidget *field = make(&host);
        layout->addWidget(field, 0, Qt::AlignLeft);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A field whose maximum height is below the standard one, as a fixed height can make it,
        // cannot grow to it and is excused from this check.
        if (field->maximumHeight() >= BrandStyle::fieldHeight)
            QVERIFY2(field->height() >= BrandStyle::fieldHeight, qPrintable(QString::number(field->height())));
        if (!placeholder)
            return;
        // The cast relies on the placeholder column, which is true for the line edit rows alone.
        auto *edit = static_cast<QLineEdit *>(field);
        QVERIFY(edit->width() >= edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 2 * BrandStyle::fieldPadding);
        const QImage image = grabbed(field);
        // The first column with text ink, inside the border.
        const int middle = image.height() / 2;
        // The field's own fill, taken near the right end where the placeholder, which starts at
        // the left, does not reach.
        const QRgb base = image.pixel(image.width() - 4, middle);
        int first = -1;
        // Goes column by column from the left and stops at the first with a pixel more than 40
        // away from the fill. Three pixels are left out on each side so that the border is not
        // taken for text. If nothing is found, first stays -1 and the check below fails.
        for (int x = 3; x < image.width() - 3 && first < 0; ++x)
            for (int y = 3; y < image.height() - 3; ++y)
                if (difference(image.pixel(x, y), base) > 40) {
                    first = x;
                    break;
                }
        QVERIFY2(first >= BrandStyle::fieldPadding, qPrintable(QStringLiteral("placeholder at %1").arg(first)));
    }

    void bordersReadOnTheirBackground_data()
    {
        QTest::addColumn<bool>("checkBox");
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("check box on a card, %s", look) << true << true << dark;
            QTest::addRow("check box on the window, %s", look) << true << false << dark;
            QTest::addRow("field on a card, %s", look) << false << true << dark;
            QTest::addRow("field on the window, %s", look) << false << false << dark;
        }
    }

    void bordersReadOnTheirBackground()
    {
        QFETCH(bool, checkBox);
        QFETCH(bool, onCard);
        QFETCH(bool, dark);
        setDark(dark);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QHBoxLayout(&window);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        // These 6 pixels give the background sample, taken 3 pixels to the left of the control, a
        // place on the same surface.
        row->setContentsMargins(6, 6, 6, 6);
        QWidget *control = checkBox ? static_cast<QWidget *>(new QCheckBox(QStringLiteral("Keep the audio")))
                                    : static_cast<QWidget *>(new QLineEdit(QStringLiteral("Wendlow")));
        row->addWidget(control);
        if (onCard)
            layout->addWidget(new CardBackground(content));
        else
            layout->addWidget(content);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // For a field the border runs around the whole widget. A check box has it only around its
        // indicator, so the style is asked where that lies.
        QRect box = control->rect();
        if (checkBox) {
            QStyleOptionButton option;
            option.initFrom(control);
            box = control->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, control);
        }
        // Moved into window coordinates, since the picture is of the whole window: the background
        // next to the control would not be in a picture of the control alone.
        box.translate(control->mapTo(&window, QPoint(0, 0)));
        const QImage image = grabbed(&window);
        const int y = box.center().y();
        const QColor background = image.pixelColor(box.left() - 3, y);
        // The strongest of four columns counts, as the border may be blended with its neighbours.
        // With the box starting at 20, the background is read at 17 and the border is looked for
        // in 19 to 22.
        double best = 1;
        for (int x = box.left() - 1; x <= box.left() + 2; ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
        QVERIFY2(best >= 3.0, qPrintable(QStringLiteral("border contrast %1 on %2").arg(best).arg(background.name())));
    }

    // Five tones on seven surfaces in two appearances make 70 rows. A surface is only a name here,
    // and tonesRead turns it into a colour.
    void tonesRead_data()
    {
        QTest::addColumn<TextTone::Tone>("tone");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("surface");
        const QList<std::pair<TextTone::Tone, const char *>> tones = {{TextTone::Secondary, "secondary"},
                                                                      {TextTone::Link, "link"},
                                                                      {TextTone::Success, "success"},
                                                                      {TextTone::Warning, "warning"},
                                                                      {TextTone::Danger, "danger"}};
        for (const bool dark : {false, true})
            for (const auto &[tone, name] : tones)
                for (const char *surface : {"window", "field", "plain card", "nested card", "accent card", "warning card",
                                            "button"})
                    QTest::addRow("%s on %s, %s", name, surface, dark ? "dark" : "light")
                        << tone << dark << QString::fromLatin1(surface);
    }

    void tonesRead()
    {
        QFETCH(TextTone::Tone, tone);
        QFETCH(bool, dark);
        QFETCH(QString, surface);
        const QPalette palette = dark ? AppTheme::darkPalette() : AppTheme::lightPalette();
        const QColor window = palette.color(QPalette::Window);
        // Builds a card only to ask it for its fill, which is then flattened over the colour
        // below. The palette is set first, so that the fill is asked for in the row's appearance
        // and not in the one the application is using.
        auto card = [&](const QColor &under, CardBackground::Look look) {
            CardBackground background(new QWidget, look);
            background.setPalette(palette);
            return over(under, background.fill());
        };
        // For the nested card, the flattened colour of the outer card becomes the background of
        // the inner one. The last branch takes any name not listed before it, so a surface added
        // to the data needs a branch of its own, or it would be measured as a button.
        QColor background;
        if (surface == QLatin1String("window"))
            background = window;
        else if (surface == QLatin1String("field"))
            background = palette.color(QPalette::Base);
        else if (surface == QLatin1String("plain card"))
            background = card(window, CardBackground::Look::plain());
        else if (surface == QLatin1String("nested card"))
            background = card(card(window, CardBackground::Look::plain()), CardBackground::Look::plain());
        else if (surface == QLatin1String("accent card"))
            background = card(window, CardBackground::Look::tint(Brand::accentColor()));
        else if (surface == QLatin1String("warning card"))
            background = card(window, CardBackground::Look::tint(Brand::warning()));
        else
            background = palette.color(QPalette::Button);
        // The tone is asked for by the row's own appearance, to match the palette chosen above.
        // 4.5:1 is the WCAG minimum for normal text.
        const QColor text = TextTone::color(tone, dark);
        const double ratio = contrast(text, background);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), background.name()).arg(ratio)));
    }

    // Glyphs and labels that paint with the palette's placeholder role show secondary text.
    void thePaletteCarriesTheSecondaryTone_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }

    void thePaletteCarriesTheSecondaryTone()
    {
        QFETCH(bool, dark);
        const QPalette palette = dark ? AppTheme::darkPalette() : AppTheme::lightPalette();
        // A palette keeps separate colours for active and inactive windows, so both are checked.
        // If only one were set, the text would change its tone when the window lost the focus.
        QCOMPARE(palette.color(QPalette::Active, QPalette::PlaceholderText), TextTone::color(TextTone::Secondary, dark));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::PlaceholderText), TextTone::color(TextTone::Secondary, dark));
    }

    void tonedTextFollowsTheAppearance_data()
    {
        QTest::addColumn<Maker>("make");
        // The role is the one the widget paints its text with, window text for labels and button
        // text for the button. The test reads that role to see whether the tone reached the text.
        QTest::addColumn<QPalette::ColorRole>("role");
        QTest::addRow("plain label") << Maker([](QWidget *p) {
            auto *label = new QLabel(QStringLiteral("No dictations in this time range."), p);
            label->setTextFormat(Qt::PlainText);
            return label;
        }) << QPalette::WindowText;
        // A rich-text label has a text control of its own among its children.
        QTest::addRow("rich text label") << Maker([](QWidget *p) {
            auto *label = new QLabel(QStringLiteral("Names &amp; terms are <i>hints</i>"), p);
            label->setTextFormat(Qt::RichText);
            return label;
        }) << QPalette::WindowText;
        QTest::addRow("button") << Maker([](QWidget *p) { return new QPushButton(QStringLiteral("Delete All…"), p); })
                                << QPalette::ButtonText;
    }

    void tonedTextFollowsTheAppearance()
    {
        QFETCH(Maker, make);
        QFETCH(QPalette::ColorRole, role);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QWidget *text = make(&window);
        layout->addWidget(text);
        // The tone is applied once in light, and the steps that follow show that it is remembered:
        // it takes its dark colour with the appearance, a second tone replaces it, and clear()
        // gives the palette's own colour back.
        TextTone::apply(text, TextTone::Secondary);
        window.show();
        QCOMPARE(text->palette().color(role), TextTone::color(TextTone::Secondary, false));
        setDark(true);
        // Waited for, because the widget may take the new appearance in a later pass of the event
        // loop. The checks that directly follow apply() and clear() do not wait, so those two must
        // act at once.
        QTRY_COMPARE(text->palette().color(role), TextTone::color(TextTone::Secondary, true));
        TextTone::apply(text, TextTone::Danger);
        QCOMPARE(text->palette().color(role), TextTone::color(TextTone::Danger, true));
        TextTone::clear(text);
        QCOMPARE(text->palette().color(role), AppTheme::darkPalette().color(role));
        // Going back to light after clear() shows that the widget follows the plain palette again
        // and that no earlier tone returns with the switch.
        setDark(false);
        QTRY_COMPARE(text->palette().color(role), AppTheme::lightPalette().color(role));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it.
WENDLOW_TEST_MAIN_WITH(TestBrandStyle, QApplication)

#include "tst_BrandStyle.moc"
