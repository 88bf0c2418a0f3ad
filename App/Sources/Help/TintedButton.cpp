/*
 * Recolours a button through its own palette and makes it the dialog's default, changing only the
 * active and inactive colour groups so that a disabled button keeps its usual look.
 */
#include "Help/TintedButton.h"

#include "Surfaces/Brand.h"

#include <QPushButton>

namespace TintedButton {

void apply(QPushButton *button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Active, QPalette::Button, Brand::accentColor());
    palette.setColor(QPalette::Inactive, QPalette::Button, Brand::accentColor());
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    button->setDefault(true);
    button->setAutoDefault(true);
}

} // namespace TintedButton
