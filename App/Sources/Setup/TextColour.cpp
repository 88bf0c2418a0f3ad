/*
 * Switches a widget's text between a fixed colour and a palette role by replacing its whole
 * palette.
 */
#include "Setup/TextColour.h"

#include <QWidget>

namespace TextColour {

void set(QWidget *widget, std::optional<QColor> color, QPalette::ColorRole role)
{
    if (!color) {
        // An empty palette overrides nothing, so the colours are inherited again.
        widget->setPalette(QPalette());
        widget->setForegroundRole(role);
        return;
    }
    QPalette palette;
    palette.setColor(QPalette::WindowText, *color);
    widget->setPalette(palette);
    widget->setForegroundRole(QPalette::WindowText);
}

} // namespace TextColour
