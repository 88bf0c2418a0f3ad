#pragma once

#include "LayoutFault.h"

#include <QList>

class QWidget;

// Finds a horizontal scroll bar shown in a view whose text should wrap at its width, in a
// widget and everything inside it that is on screen: a text view that wraps its lines or is
// there to be read (read only), and a scroll area over word-wrapped labels. A reader scrolls
// such text up and down, never sideways.
namespace UnwrappedText {

QList<LayoutFault> find(QWidget *root);

} // namespace UnwrappedText
