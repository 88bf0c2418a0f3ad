#include "Surfaces/Symbol.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace Symbol {

namespace {

// Every glyph is drawn in a 16 × 16 box with a pen of 1.4 units and round ends.
using Draw = std::function<void(QPainter &)>;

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
    cup.cubicTo(4.9, 11.6, 11.1, 11.6, 11.1, 8.0);
    p.drawPath(cup);
    p.drawLine(QPointF(8, 10.8), QPointF(8, 12.3));
}

void clockArrow(QPainter &p)
{
    QPainterPath arc;
    arc.arcMoveTo(QRectF(2, 2, 12, 12), 200);
    arc.arcTo(QRectF(2, 2, 12, 12), 200, -330);
    p.drawPath(arc);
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
        p.drawLine(QPointF(x, 8 - heights[i] / 2), QPointF(x, 8 + heights[i] / 2));
    }
}

void book(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 2, 10, 12), 1.5, 1.5);
    p.drawLine(QPointF(5.2, 2), QPointF(5.2, 14));
    QFont font = p.font();
    font.setPixelSize(6);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(5.4, 3.5, 7.2, 8), Qt::AlignCenter, QStringLiteral("A"));
}

void gear(QPainter &p)
{
    QPainterPath teeth;
    const int count = 8;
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
    p.drawPoint(QPointF(8, 11.8));
}

void infoCircle(QPainter &p)
{
    p.drawPath(circle());
    p.drawPoint(QPointF(8, 4.9));
    p.drawLine(QPointF(8, 7.2), QPointF(8, 11.6));
}

// Filled glyphs take the pen's colour as their fill.
void fillWithPen(QPainter &p, const QPainterPath &path)
{
    p.save();
    p.setBrush(p.pen().color());
    p.drawPath(path);
    p.restore();
}

void checkmarkCircleFill(QPainter &p)
{
    fillWithPen(p, circle());
    QPen tick = p.pen();
    tick.setColor(Qt::white);
    tick.setWidthF(1.6);
    p.save();
    p.setPen(tick);
    QPainterPath mark;
    mark.moveTo(5.0, 8.2);
    mark.lineTo(7.2, 10.4);
    mark.lineTo(11.0, 5.9);
    p.drawPath(mark);
    p.restore();
}

void exclamationTriangle(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(8, 2.0);
    triangle.lineTo(14.6, 13.6);
    triangle.lineTo(1.4, 13.6);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.drawLine(QPointF(8, 6.2), QPointF(8, 9.6));
    p.drawPoint(QPointF(8, 11.7));
}

void playFill(QPainter &p)
{
    QPainterPath play;
    play.moveTo(4.5, 2.8);
    play.lineTo(13.0, 8.0);
    play.lineTo(4.5, 13.2);
    play.closeSubpath();
    fillWithPen(p, play);
}

const QHash<QString, Draw> &glyphs()
{
    static const QHash<QString, Draw> table{
        {QStringLiteral("mic.circle"), micCircle},
        {QStringLiteral("clock.arrow.circlepath"), clockArrow},
        {QStringLiteral("waveform"), waveform},
        {QStringLiteral("character.book.closed"), book},
        {QStringLiteral("gearshape"), gear},
        {QStringLiteral("questionmark.circle"), questionCircle},
        {QStringLiteral("info.circle"), infoCircle},
        {QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill},
        {QStringLiteral("exclamationmark.triangle"), exclamationTriangle},
        {QStringLiteral("play.fill"), playFill},
    };
    return table;
}

} // namespace

bool isKnown(const QString &name)
{
    return glyphs().contains(name);
}

void paint(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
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
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, name, QRectF(0, 0, side, side), color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace Symbol
