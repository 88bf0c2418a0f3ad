#pragma once

#include <QStringList>

class QWidget;

// The texts of a window that the user cannot read whole, whatever the font: every visible label
// that wraps and is lower than its height for its width, every label that does not wrap and is
// narrower or lower than its text, and every label that a widget around it cuts off (scrolled
// content aside). Each entry names the label by its object path and gives its text and sizes,
// so that a failing test says what is cut where.
namespace CutText {

QStringList find(const QWidget *root);

} // namespace CutText
