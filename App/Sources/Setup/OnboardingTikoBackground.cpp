/*
 * Fills the widget with the window colour, then has TikoPortrait draw over it.
 */
#include "Setup/OnboardingTikoBackground.h"

#include "Surfaces/TikoPortrait.h"

#include <QPainter>

OnboardingTikoBackground::OnboardingTikoBackground(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips erasing the widget, so paintEvent() has to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void OnboardingTikoBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    TikoPortrait::paintBehind(painter, rect(), TikoPortrait::Placement::setup());
}
