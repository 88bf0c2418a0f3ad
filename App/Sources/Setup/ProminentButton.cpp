#include "Setup/ProminentButton.h"

#include "Surfaces/BrandStyle.h"

#include <QPushButton>

namespace ProminentButton {

QPushButton *make(const QString &title, QWidget *parent)
{
    auto *button = makePlain(title, parent);
    BrandStyle::makeProminent(button);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *makePlain(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setProperty("controlSize", QStringLiteral("large"));
    button->setMinimumWidth(80);
    return button;
}

} // namespace ProminentButton
