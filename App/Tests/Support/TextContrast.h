#pragma once

#include "LayoutFault.h"

#include <QColor>
#include <QImage>
#include <QList>

class QWidget;

// Finds text drawn on its background below the contrast the guidelines ask for: 4.5:1, or 3:1
// for large text (18 px and more, or bold from 14 px). The text colour is the palette role the
// widget paints with (or what it says it paints, Surfaces/PaintedText.h); the background is
// read from the window's own rendering: the commonest shade under the text, the pixels of the
// text colour left out. Disabled controls are left out, and so is text scrolled out of view.
namespace TextContrast {

// WCAG 2 contrast ratio of two opaque colours.
double ratio(const QColor &a, const QColor &b);
// The commonest colour of `image` within `rect`, pixels close to `text` left out.
QColor background(const QImage &image, const QRect &rect, const QColor &text);

// `picture` is the grab of `root`'s window.
QList<LayoutFault> find(QWidget *root, const QImage &picture);

} // namespace TextContrast
