#pragma once

class QScrollBar;

// Moves a scroll bar to a value: a short eased glide when animated and the desktop does not
// ask for less motion, else a jump. A new request replaces a glide still under way.
namespace SmoothScroll {

void to(QScrollBar *bar, int value, bool animated);
// Where the bar is gliding to, or its value when it is not gliding.
int destination(const QScrollBar *bar);

} // namespace SmoothScroll
