#include "Setup/ProminentButton.h"

#include "Surfaces/Brand.h"

#include <QPushButton>

namespace ProminentButton {

QPushButton *make(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    const QColor fill = Brand::accentColor();
    const QColor pressed = fill.darker(120);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 7px;"
                                         " padding: 7px 18px; min-height: 18px; font-weight: 600; }"
                                         "QPushButton:pressed { background: %2; }"
                                         "QPushButton:disabled { background: rgba(128, 128, 128, 55); color: rgba(128, 128, 128, 220); }"
                                         "QPushButton:focus { border: 2px solid rgba(255, 255, 255, 150); }")
                              .arg(fill.name(), pressed.name()));
    button->setFont(Brand::Font::body());
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("controlSize", QStringLiteral("large"));
    return button;
}

QPushButton *makePlain(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setFont(Brand::Font::body());
    button->setMinimumHeight(32);
    button->setMinimumWidth(80);
    button->setProperty("controlSize", QStringLiteral("large"));
    return button;
}

} // namespace ProminentButton
