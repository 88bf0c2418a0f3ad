/*
 * Makes the two kinds of setup button; make() starts from makePlain(), so both share the size
 * settings, and then adds the brand style and the hand cursor.
 */
#include "Setup/ProminentButton.h"

#include "Surfaces/BrandStyle.h"

#include <QPushButton>

namespace ProminentButton {

QPushButton *make(const QString &title, QWidget *parent)
{
    auto *button = makePlain(title, parent);
    BrandStyle::makeProminent(button);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("controlSize", QStringLiteral("large"));
    return button;
}

QPushButton *makePlain(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setProperty("controlSize", QStringLiteral("large"));
    // A floor for short titles such as "Back".
    button->setMinimumWidth(80);
    button->setProperty("controlSize", QStringLiteral("large"));
    return button;
}

} // namespace ProminentButton
