#pragma once

#include <QPainterPath>

class QPainter;

// The brand mark, drawn in code: a ring with two pointed ears, an orange baseline across its
// middle and seven sound bars. Geometry is in fractions of the side s of the square it is
// drawn into, origin bottom-left, y up; the drawing functions expect a painter whose y axis
// points up.
namespace WendlowMark {

QPainterPath ringPath(double side);
QPainterPath earsPath(double side);
QPainterPath baselinePath(double side);
QPainterPath barsPath(double side);
// The whole mark as one fillable shape (non-zero winding).
QPainterPath silhouette(double side, bool includeBaseline);
// Its parts as fillable shapes: the ring with the ears, and the sound bars (with the baseline
// when asked).
QPainterPath headShape(double side);
QPainterPath barsShape(double side, bool includeBaseline);

void drawMark(QPainter &painter, double side);
void drawIcon(QPainter &painter, double side);

} // namespace WendlowMark
