#pragma once

class QPushButton;

// The default button of a sheet: filled with the brand colour, white title.
namespace TintedButton {

void apply(QPushButton *button);

} // namespace TintedButton
