/*
 * Eases a scroll bar to a value with one animation per bar, kept as the bar's direct child and
 * found again by its object name. A new move stops that animation first, then reuses it or jumps.
 */
#include "Help/SmoothScroll.h"

#include "Surfaces/ReduceMotion.h"

#include <QPropertyAnimation>
#include <QScrollBar>

namespace SmoothScroll {

namespace {

QPropertyAnimation *glideOf(const QScrollBar *bar)
{
    return bar->findChild<QPropertyAnimation *>(QStringLiteral("SmoothScroll"), Qt::FindDirectChildrenOnly);
}

} // namespace

void to(QScrollBar *bar, int value, bool animated)
{
    if (!bar)
        return;
    // May also be a finished glide, since nothing deletes it after it ends.
    auto *running = glideOf(bar);
    if (running)
        running->stop();
    // With a range of 0 to 400, a request for 520 becomes 400.
    value = qBound(bar->minimum(), value, bar->maximum());
    if (!animated || ReduceMotion::isOn() || value == bar->value()) {
        bar->setValue(value);
        return;
    }
    auto *glide = running ? running : new QPropertyAnimation(bar, "value", bar);
    glide->setObjectName(QStringLiteral("SmoothScroll"));
    glide->setDuration(250);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    glide->setStartValue(bar->value());
    glide->setEndValue(value);
    glide->start();
}

int destination(const QScrollBar *bar)
{
    const QPropertyAnimation *glide = glideOf(bar);
    if (glide && glide->state() == QAbstractAnimation::Running)
        return glide->endValue().toInt();
    return bar->value();
}

} // namespace SmoothScroll
