#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The filled button of the brand colour that moves the user on (Continue, Allow, Start Using
// Wendlow), at the large control size.
namespace ProminentButton {

QPushButton *make(const QString &title, QWidget *parent);
// The plain bordered button beside it, at the same size.
QPushButton *makePlain(const QString &title, QWidget *parent);

} // namespace ProminentButton
