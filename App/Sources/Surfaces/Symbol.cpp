/*
 * Draws named glyphs as vectors in a shared 16-unit square, so that one drawing serves different
 * sizes and colours. paint() maps that square onto the target rectangle, sets up the pen, looks
 * the name up in the table of glyphs() and runs the function found there; icon() uses paint() to
 * fill its pixmaps. The glyph functions learn the caller's colour only from the painter's pen, so
 * it has to be set before they run. They may leave pen, brush and font changed, because paint()
 * restores the painter afterwards.
 */
#include "Surfaces/Symbol.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace Symbol {

namespace {

// Every glyph is drawn in a 16 × 16 box with a pen of 1.4 units and round ends.
using Draw = std::function<void(QPainter &)>;

// The inset is measured from each side of the box: 1.5 gives a circle 13 units wide. The pen adds
// 0.7 on the outside, which still fits in the box.
QPainterPath circle(double inset = 1.5)
{
    QPainterPath path;
    path.addEllipse(QRectF(inset, inset, 16 - 2 * inset, 16 - 2 * inset));
    return path;
}

void micCircle(QPainter &p)
{
    p.drawPath(circle());
    p.drawRoundedRect(QRectF(6.4, 3.8, 3.2, 5.6), 1.6, 1.6);
    QPainterPath cup;
    cup.moveTo(4.9, 8.0);
    // The two control points lie below the ends, so the curve sags into a cup that is open at the
    // top.
    cup.cubicTo(4.9, 11.6, 11.1, 11.6, 11.1, 8.0);
    p.drawPath(cup);
    p.drawLine(QPointF(8, 10.8), QPointF(8, 12.3));
}

void clockArrow(QPainter &p)
{
    QPainterPath arc;
    // arcMoveTo() puts the start on the ellipse; without it arcTo() would first draw a line from
    // the origin. Angles run counter-clockwise from three o'clock, so the sweep of -330 goes
    // clockwise and leaves a gap of 30 degrees.
    arc.arcMoveTo(QRectF(2, 2, 12, 12), 200);
    arc.arcTo(QRectF(2, 2, 12, 12), 200, -330);
    p.drawPath(arc);
    // The arrowhead's tip is at the start of the arc: 200 degrees on a radius of 6 is about (2.4,
    // 10.1).
    p.drawLine(QPointF(2.4, 10.2), QPointF(1.2, 7.6));
    p.drawLine(QPointF(2.4, 10.2), QPointF(4.8, 9.0));
    p.drawLine(QPointF(8, 5), QPointF(8, 8.2));
    p.drawLine(QPointF(8, 8.2), QPointF(10.2, 9.6));
}

void waveform(QPainter &p)
{
    const double heights[] = {3, 7, 11, 6, 9, 4};
    for (int i = 0; i < 6; ++i) {
        const double x = 2.5 + i * 2.2;
        // Each bar is centred on y = 8, so the tallest, 11 units, runs from 2.5 to 13.5.
        p.drawLine(QPointF(x, 8 - heights[i] / 2), QPointF(x, 8 + heights[i] / 2));
    }
}

void book(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 2, 10, 12), 1.5, 1.5);
    p.drawLine(QPointF(5.2, 2), QPointF(5.2, 14));
    QFont font = p.font();
    // The size is in glyph units, since the painter's scale enlarges text as well: in a 32-pixel
    // box the letter is set at 12 pixels.
    font.setPixelSize(6);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(5.4, 3.5, 7.2, 8), Qt::AlignCenter, QStringLiteral("A"));
}

void gear(QPainter &p)
{
    QPainterPath teeth;
    const int count = 8;
    // Sixteen points, 22.5 degrees apart, alternate between the radii 6.6 and 5.0, which gives
    // eight teeth with straight flanks.
    for (int i = 0; i < count * 2; ++i) {
        const double angle = i * M_PI / count;
        const double radius = (i % 2 == 0) ? 6.6 : 5.0;
        const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
        if (i == 0)
            teeth.moveTo(point);
        else
            teeth.lineTo(point);
    }
    teeth.closeSubpath();
    p.drawPath(teeth);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void questionCircle(QPainter &p)
{
    p.drawPath(circle());
    QPainterPath hook;
    hook.moveTo(5.9, 6.2);
    hook.cubicTo(5.9, 3.6, 10.3, 3.6, 10.3, 6.2);
    hook.cubicTo(10.3, 7.8, 8.0, 7.9, 8.0, 9.6);
    p.drawPath(hook);
    // A point drawn with a round-ended pen becomes a dot as wide as the pen, so this relies on the
    // cap that paint() sets.
    p.drawPoint(QPointF(8, 11.8));
}

void infoCircle(QPainter &p)
{
    p.drawPath(circle());
    p.drawPoint(QPointF(8, 4.9));
    p.drawLine(QPointF(8, 7.2), QPointF(8, 11.6));
}

// A filled disc with a line drawing cut out of it, for the ".fill" glyphs.
void cutOut(QPainter &p, const QPainterPath &lines)
{
    // Lines have no area to subtract, so the stroker first turns them into outlines 1.6 units
    // wide.
    QPainterPathStroker stroker;
    stroker.setWidth(1.6);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath disc = circle(1.0);
    // The colour is read before setPen(Qt::NoPen), which replaces the pen with a black one.
    const QColor color = p.pen().color();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The lines become real holes in the disc, and the background shows through them.
    p.drawPath(disc.subtracted(stroker.createStroke(lines)));
    p.restore();
}

QPainterPath cross(double from, double to)
{
    QPainterPath path;
    path.moveTo(from, from);
    path.lineTo(to, to);
    path.moveTo(to, from);
    path.lineTo(from, to);
    return path;
}

void magnifyingGlass(QPainter &p)
{
    p.drawEllipse(QPointF(6.8, 6.8), 4.3, 4.3);
    // The handle starts just outside the lens, whose edge on the diagonal is at about 9.8.
    p.drawLine(QPointF(10.0, 10.0), QPointF(13.8, 13.8));
}

void xmarkCircleFill(QPainter &p)
{
    cutOut(p, cross(5.6, 10.4));
}

void plainCircle(QPainter &p)
{
    p.drawPath(circle());
}

void trash(QPainter &p)
{
    p.drawLine(QPointF(2.5, 4.2), QPointF(13.5, 4.2));
    QPainterPath lid;
    lid.moveTo(6.0, 4.2);
    lid.lineTo(6.0, 2.4);
    lid.lineTo(10.0, 2.4);
    lid.lineTo(10.0, 4.2);
    p.drawPath(lid);
    // The can is left open at the top, where the long line drawn first serves as its edge.
    QPainterPath can;
    can.moveTo(3.8, 4.2);
    can.lineTo(4.6, 13.8);
    can.lineTo(11.4, 13.8);
    can.lineTo(12.2, 4.2);
    p.drawPath(can);
    p.drawLine(QPointF(6.6, 6.6), QPointF(6.8, 11.6));
    p.drawLine(QPointF(9.4, 6.6), QPointF(9.2, 11.6));
}

void waveformBadgePlus(QPainter &p)
{
    // These bars are centred on y = 7 and end at x = 9.6, which leaves the lower right corner to
    // the plus sign.
    const double heights[] = {3, 7, 10, 5, 8};
    for (int i = 0; i < 5; ++i) {
        const double x = 1.6 + i * 2.0;
        p.drawLine(QPointF(x, 7 - heights[i] / 2), QPointF(x, 7 + heights[i] / 2));
    }
    p.drawLine(QPointF(12.2, 9.0), QPointF(12.2, 14.4));
    p.drawLine(QPointF(9.5, 11.7), QPointF(14.9, 11.7));
}

// Filled glyphs take the pen's colour as their fill.
void fillWithPen(QPainter &p)
{
    // The brush has to be set first: setPen(Qt::NoPen) resets the pen's colour to black. After
    // this call the pen draws nothing, so a glyph must finish its strokes before it.
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
}

void stopFill(QPainter &p)
{
    fillWithPen(p);
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 2.2, 2.2);
}

void micFill(QPainter &p)
{
    const QPen pen = p.pen();
    QPen stroke = pen;
    stroke.setWidthF(1.6);
    p.setPen(stroke);
    QPainterPath cup;
    cup.moveTo(3.6, 7.6);
    cup.cubicTo(3.6, 13.2, 12.4, 13.2, 12.4, 7.6);
    p.drawPath(cup);
    p.drawLine(QPointF(8, 12.4), QPointF(8, 14.6));
    // The cup and stem are already stroked at this point; the body is filled last because the pen
    // is gone from here on.
    fillWithPen(p);
    p.drawRoundedRect(QRectF(5.6, 1.2, 4.8, 9.2), 2.4, 2.4);
}

void xmark(QPainter &p)
{
    // Changing a copy of the current pen keeps its colour and round ends and alters only the
    // width. The other glyphs with heavier lines do the same.
    QPen pen = p.pen();
    pen.setWidthF(2.0);
    p.setPen(pen);
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void threeLines(QPainter &p)
{
    QPen pen = p.pen();
    pen.setWidthF(2.0);
    p.setPen(pen);
    for (const double y : {4.0, 8.0, 12.0})
        p.drawLine(QPointF(2.5, y), QPointF(13.5, y));
}

void lightbulb(QPainter &p)
{
    QPainterPath bulb;
    bulb.moveTo(5.9, 10.6);
    bulb.cubicTo(5.9, 8.9, 3.3, 7.9, 3.3, 5.5);
    bulb.cubicTo(3.3, 2.9, 5.4, 1.2, 8.0, 1.2);
    bulb.cubicTo(10.6, 1.2, 12.7, 2.9, 12.7, 5.5);
    bulb.cubicTo(12.7, 7.9, 10.1, 8.9, 10.1, 10.6);
    // Closing the path draws the flat edge between the two ends of the neck, (10.1, 10.6) and
    // (5.9, 10.6).
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.drawLine(QPointF(6.0, 12.6), QPointF(10.0, 12.6));
    p.drawLine(QPointF(6.8, 14.6), QPointF(9.2, 14.6));
}

void warningTriangle(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(8, 1.4);
    triangle.lineTo(15.0, 14.2);
    triangle.lineTo(1.0, 14.2);
    triangle.closeSubpath();
    // The exclamation mark is cut out of the fill, so whatever lies behind shows through.
    QPainterPath mark;
    mark.moveTo(8, 5.6);
    mark.lineTo(8, 9.4);
    mark.moveTo(8, 11.9);
    // A segment of only 0.05 units gives the stroker something to outline, and its round caps turn
    // it into the dot.
    mark.lineTo(8, 11.95);
    QPainterPathStroker stroker;
    stroker.setWidth(1.6);
    stroker.setCapStyle(Qt::RoundCap);
    fillWithPen(p);
    p.drawPath(triangle.subtracted(stroker.createStroke(mark)));
}

void chevronRight(QPainter &p)
{
    QPen pen = p.pen();
    pen.setWidthF(1.8);
    p.setPen(pen);
    // The elbow is at (10.5, 8), with arms of equal height above and below, so the glyph is
    // symmetric about the middle line.
    p.drawPolyline(QPolygonF({QPointF(6, 3.5), QPointF(10.5, 8), QPointF(6, 12.5)}));
}

void chevronDown(QPainter &p)
{
    QPen pen = p.pen();
    pen.setWidthF(1.8);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({QPointF(3.5, 6), QPointF(8, 10.5), QPointF(12.5, 6)}));
}

void clock(QPainter &p)
{
    p.drawPath(circle());
    p.drawLine(QPointF(8, 4.6), QPointF(8, 8));
    p.drawLine(QPointF(8, 8), QPointF(10.6, 9.6));
}

void checkmark(QPainter &p)
{
    QPainterPath tick;
    tick.moveTo(3.2, 8.6);
    tick.lineTo(6.6, 12.0);
    tick.lineTo(12.8, 4.2);
    p.drawPath(tick);
}

// A filled disc with the tick cut out in white, so it reads on light and dark backgrounds.
void checkmarkCircleFill(QPainter &p)
{
    // Read before the pen is removed, since setPen(Qt::NoPen) would turn the colour black.
    const QColor color = p.pen().color();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setBrush(Qt::NoBrush);
    // A complete new pen is built here because the earlier one, with its round ends, was replaced
    // above.
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(4.8, 8.3);
    tick.lineTo(7.1, 10.6);
    tick.lineTo(11.3, 5.4);
    p.drawPath(tick);
}

void mic(QPainter &p)
{
    p.drawRoundedRect(QRectF(5.8, 1.6, 4.4, 8.0), 2.2, 2.2);
    QPainterPath cup;
    cup.moveTo(3.4, 7.4);
    cup.cubicTo(3.4, 13.0, 12.6, 13.0, 12.6, 7.4);
    p.drawPath(cup);
    p.drawLine(QPointF(8, 11.6), QPointF(8, 14.4));
    p.drawLine(QPointF(5.6, 14.4), QPointF(10.4, 14.4));
}

// A person with open arms in a circle.
void accessibility(QPainter &p)
{
    p.drawPath(circle(1.0));
    // The brush is on for the head alone, which makes it a solid dot inside the outlined circle.
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(8, 4.6), 1.1, 1.1);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4.2, 6.8), QPointF(11.8, 6.8));
    p.drawLine(QPointF(8, 6.8), QPointF(8, 9.6));
    p.drawLine(QPointF(8, 9.6), QPointF(5.9, 12.6));
    p.drawLine(QPointF(8, 9.6), QPointF(10.1, 12.6));
}

void arrowDownCircle(QPainter &p)
{
    p.drawPath(circle());
    p.drawLine(QPointF(8, 4.4), QPointF(8, 11.2));
    p.drawLine(QPointF(8, 11.2), QPointF(5.2, 8.4));
    p.drawLine(QPointF(8, 11.2), QPointF(10.8, 8.4));
}

void exclamationTriangle(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(8, 1.8);
    triangle.lineTo(14.8, 13.8);
    triangle.lineTo(1.2, 13.8);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.drawLine(QPointF(8, 6.2), QPointF(8, 9.6));
    p.drawPoint(QPointF(8, 11.8));
}

void arrowClockwise(QPainter &p)
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(2.5, 2.5, 11, 11), 80);
    // A positive sweep runs counter-clockwise, here from 80 round to 370 degrees, which is 10. The
    // open 70 degrees at the upper right hold the arrowhead.
    arc.arcTo(QRectF(2.5, 2.5, 11, 11), 80, 290);
    p.drawPath(arc);
    p.drawLine(QPointF(9.6, 1.2), QPointF(12.2, 3.4));
    p.drawLine(QPointF(12.2, 3.4), QPointF(9.4, 5.2));
}

void laptop(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 3, 10, 7.4), 1, 1);
    QPainterPath base;
    base.moveTo(1, 12.6);
    base.lineTo(15, 12.6);
    p.drawPath(base);
}

void arrowRight(QPainter &p)
{
    p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
    p.drawLine(QPointF(9.5, 4), QPointF(13.5, 8));
    // Both barbs end at the same point as the shaft, so the round caps merge into one clean tip.
    p.drawLine(QPointF(9.5, 12), QPointF(13.5, 8));
}

void arrowLeftRight(QPainter &p)
{
    // The upper arrow points right and the lower one left, each with its shaft 2.5 units from the
    // middle.
    p.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
    p.drawLine(QPointF(10.5, 2.5), QPointF(13.5, 5.5));
    p.drawLine(QPointF(10.5, 8.5), QPointF(13.5, 5.5));
    p.drawLine(QPointF(2.5, 10.5), QPointF(13.5, 10.5));
    p.drawLine(QPointF(5.5, 7.5), QPointF(2.5, 10.5));
    p.drawLine(QPointF(5.5, 13.5), QPointF(2.5, 10.5));
}

void pencil(QPainter &p)
{
    QPainterPath body;
    body.moveTo(10.6, 2.6);
    body.lineTo(13.4, 5.4);
    body.lineTo(5.6, 13.2);
    body.lineTo(2.2, 13.8);
    body.lineTo(2.8, 10.4);
    body.closeSubpath();
    p.drawPath(body);
    // This line crosses the body parallel to its upper end and sets off a band there.
    p.drawLine(QPointF(9.0, 4.2), QPointF(11.8, 7.0));
}

void minusCircle(QPainter &p)
{
    p.drawPath(circle());
    p.drawLine(QPointF(5, 8), QPointF(11, 8));
}

void letter(QPainter &p, double pixelSize, const QRectF &box)
{
    QFont font = p.font();
    // QFont takes whole pixels only, so a fractional size is cut down: 9.5 would give 9.
    font.setPixelSize(int(pixelSize));
    font.setBold(true);
    p.setFont(font);
    // Text is aligned to the bottom of the box, so the box decides where the letter stands and the
    // size how tall it grows.
    p.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("A"));
}

void textSmaller(QPainter &p)
{
    letter(p, 9, QRectF(1, 2, 14, 12));
}

void textLarger(QPainter &p)
{
    letter(p, 15, QRectF(0, 0, 16, 15));
}

void arrowDownDoc(QPainter &p)
{
    QPainterPath page;
    page.moveTo(3.5, 1.8);
    // The slanted step from (9.6, 1.8) to (12.5, 4.7) cuts off the page's upper right corner.
    page.lineTo(9.6, 1.8);
    page.lineTo(12.5, 4.7);
    page.lineTo(12.5, 14.2);
    page.lineTo(3.5, 14.2);
    page.closeSubpath();
    p.drawPath(page);
    p.drawLine(QPointF(8, 5.6), QPointF(8, 11.2));
    p.drawLine(QPointF(5.8, 9.0), QPointF(8, 11.2));
    p.drawLine(QPointF(10.2, 9.0), QPointF(8, 11.2));
}

void playFill(QPainter &p)
{
    fillWithPen(p);
    QPainterPath play;
    play.moveTo(4.5, 2.8);
    play.lineTo(13.0, 8.0);
    play.lineTo(4.5, 13.2);
    play.closeSubpath();
    p.drawPath(play);
}

const QHash<QString, Draw> &glyphs()
{
    // Built once, on the first call, and shared afterwards. A new glyph needs its function and an
    // entry here; without the entry its name falls back to the circle in paint().
    static const QHash<QString, Draw> table{
        {QStringLiteral("mic.circle"), micCircle},
        {QStringLiteral("clock.arrow.circlepath"), clockArrow},
        {QStringLiteral("waveform"), waveform},
        {QStringLiteral("character.book.closed"), book},
        {QStringLiteral("gearshape"), gear},
        {QStringLiteral("questionmark.circle"), questionCircle},
        {QStringLiteral("info.circle"), infoCircle},
        {QStringLiteral("stop.fill"), stopFill},
        {QStringLiteral("mic.fill"), micFill},
        {QStringLiteral("xmark"), xmark},
        {QStringLiteral("line.3.horizontal"), threeLines},
        {QStringLiteral("lightbulb"), lightbulb},
        {QStringLiteral("exclamationmark.triangle.fill"), warningTriangle},
        {QStringLiteral("chevron.right"), chevronRight},
        {QStringLiteral("chevron.down"), chevronDown},
        {QStringLiteral("checkmark"), checkmark},
        {QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill},
        {QStringLiteral("play.fill"), playFill},
        {QStringLiteral("mic"), mic},
        {QStringLiteral("accessibility"), accessibility},
        {QStringLiteral("arrow.down.circle"), arrowDownCircle},
        {QStringLiteral("exclamationmark.triangle"), exclamationTriangle},
        {QStringLiteral("arrow.clockwise"), arrowClockwise},
        {QStringLiteral("laptopcomputer"), laptop},
        {QStringLiteral("magnifyingglass"), magnifyingGlass},
        {QStringLiteral("xmark.circle.fill"), xmarkCircleFill},
        {QStringLiteral("circle"), plainCircle},
        {QStringLiteral("trash"), trash},
        {QStringLiteral("waveform.badge.plus"), waveformBadgePlus},
        {QStringLiteral("clock"), clock},
        {QStringLiteral("arrow.right"), arrowRight},
        {QStringLiteral("arrow.left.arrow.right"), arrowLeftRight},
        {QStringLiteral("pencil"), pencil},
        {QStringLiteral("minus.circle"), minusCircle},
        {QStringLiteral("textformat.size.smaller"), textSmaller},
        {QStringLiteral("textformat.size.larger"), textLarger},
        {QStringLiteral("arrow.down.doc"), arrowDownDoc},
    };
    return table;
}

} // namespace

// Lets a caller tell a real glyph from the fallback, which paint() draws without any error.
bool isKnown(const QString &name)
{
    return glyphs().contains(name);
}

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // The two axes scale separately, so a rectangle that is not square stretches the glyph. In a
    // 32 × 32 rectangle the factor is 2, and the pen of 1.4 units comes out 2.8 wide.
    painter.scale(rect.width() / 16.0, rect.height() / 16.0);
    QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto found = glyphs().constFind(name);
    if (found != glyphs().constEnd())
        (*found)(painter);
    else
        painter.drawPath(circle());
    painter.restore();
}

QIcon icon(const QString &name, const QColor &color, int side)
{
    QIcon result;
    // One pixmap for normal and one for high-density screens: a side of 16 gives 16 and 32 pixels,
    // both 16 logical units wide.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        // The ratio must be set before the painter opens, so that both passes can draw in the same
        // logical coordinates.
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, name, QRectF(0, 0, side, side), color);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Symbol
