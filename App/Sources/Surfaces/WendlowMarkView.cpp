/*
 * Paints the brand mark through one static routine, which the widget's paint event and the
 * off-screen renderer both call, so the two draw alike. The routine picks the largest centred
 * square, moves the origin to it and flips the y axis, because the shapes are defined with y up.
 * Constructing the first view also registers an accessibility factory for the whole process, which
 * rendering to an image does not need.
 */
#include "Surfaces/WendlowMarkView.h"

#include "Surfaces/WendlowMark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPainter>

namespace {

// The mark is decoration: its accessible object reports itself invisible so screen readers
// pass over it.
class HiddenAccessible : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Graphic)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *markAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("WendlowMarkView") && object && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget *>(object));
    // Null leaves the object to the other factories, so widgets of other classes keep their usual
    // accessible object.
    return nullptr;
}

} // namespace

WendlowMarkView::WendlowMarkView(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    // The initialiser of a local static runs once, so later views do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(markAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WendlowMarkView::setStyle(Style style)
{
    m_style = style;
    update();
}

void WendlowMarkView::paint(QPainter &painter, const QRectF &rect, const Style &style)
{
    const double m = std::min(rect.width(), rect.height());
    if (m <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.left() + (rect.width() - m) / 2, rect.top() + (rect.height() - m) / 2);
    switch (style.kind) {
    case Style::Kind::icon:
        painter.translate(0, m);
        painter.scale(1, -1);
        WendlowMark::drawIcon(painter, m);
        break;
    case Style::Kind::glyph: {
        // Read the transforms from the last one back: the mark's point (m/2, 557/1024 m) becomes
        // the origin, is enlarged about 1.5 times with y flipped, and lands on the square's
        // centre. With m = 1024, (512, 557) goes to (0, 0) and then to (512, 512).
        constexpr double enlarge = 128.0 / 85.0;
        painter.translate(m / 2, m / 2);
        painter.scale(enlarge, -enlarge);
        painter.translate(-m / 2, -557.0 / 1024.0 * m);
        WendlowMark::drawMark(painter, m);
        break;
    }
    case Style::Kind::watermark: {
        // One path, filled once: a translucent colour would otherwise darken where the parts
        // overlap.
        QPainterPath shape = WendlowMark::silhouette(m, true);
        QTransform flip;
        flip.translate(0, m);
        flip.scale(1, -1);
        shape = flip.map(shape);
        shape.setFillRule(Qt::WindingFill);
        painter.fillPath(shape, style.color);
        break;
    }
    }
    painter.restore();
}

QImage WendlowMarkView::render(const Style &style, const QSize &size, qreal devicePixelRatio)
{
    // The image has size times ratio pixels but is painted in logical units: 16 x 16 at ratio 2
    // gives 32 x 32 pixels, still addressed as 16 x 16. The ratio must therefore be set before the
    // painter is opened.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised pixels, and the mark does not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), style);
    return image;
}

void WendlowMarkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_style);
}
