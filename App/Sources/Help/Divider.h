#pragma once

#include <QFrame>

// A one-pixel line between the parts of a page or sheet, in the palette's mid tone.
namespace Divider {

QFrame *make(QFrame::Shape shape, QWidget *parent);

} // namespace Divider
