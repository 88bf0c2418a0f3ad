#pragma once

class QAbstractButton;
class QWidget;

// Return and Enter that nothing inside `area` took (a text box keeps its own line breaks) press
// `button`, but only while it is enabled: the default button of a window that is no dialog.
namespace ReturnKey {

void bind(QWidget *area, QAbstractButton *button);

} // namespace ReturnKey
