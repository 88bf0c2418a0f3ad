/*
 * Paints the bar by hand and repaints it every 30 ms while it runs without a range. paintEvent()
 * and showEvent() start the timer through followRange(), so a change to 0 to 0 is picked up at the
 * next paint. The timer stops itself at the first tick that finds the bar no longer running, and
 * hiding stops it at once. The position comes from the clock, not from a count of frames, so late
 * frames don't slow the run.
 */
#include "Surfaces/ProgressBar.h"

#include "Surfaces/ReduceMotion.h"
#include "Utils/Clock.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// One run along the track and back.
constexpr qint64 runMs = 1600;
// The running stretch's share of the track.
constexpr double stretch = 0.35;

} // namespace

ProgressBar::ProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_frames.setInterval(30);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (isRunning())
            update();
        else
            m_frames.stop();
    });
}

QSize ProgressBar::sizeHint() const
{
    return {120, thickness};
}

QSize ProgressBar::minimumSizeHint() const
{
    return {2 * thickness, thickness};
}

// The second modulo brings a negative time into range: -400 becomes 1200. The cosine gives 0 at 0
// ms, 0.5 at 400, 1 at 800 and 0.5 again at 1200.
double ProgressBar::runningPosition(qint64 monotonicMs)
{
    // To and fro, easing at the ends.
    const double phase = double(((monotonicMs % runMs) + runMs) % runMs) / runMs;
    return (1 - std::cos(phase * 2 * M_PI)) / 2;
}

bool ProgressBar::isRunning() const
{
    return minimum() == 0 && maximum() == 0 && isVisible() && !ReduceMotion::isOn();
}

void ProgressBar::followRange()
{
    if (isRunning() && !m_frames.isActive())
        m_frames.start();
}

void ProgressBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    followRange();
}

void ProgressBar::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    m_frames.stop();
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    followRange();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar keeps its thickness in the middle of a taller widget.
    const double height = std::min<double>(thickness, this->height());
    // The half-pixel inset puts the one-pixel outline on whole pixels: 120 by 8 gives a track of
    // 119 by 7. The fill adds the half pixels back.
    const QRectF track(0.5, (this->height() - height) / 2 + 0.5, width() - 1.0, height - 1.0);
    const double radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);

    QColor inside = palette().color(QPalette::WindowText);
    inside.setAlphaF(0.08f);
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::PlaceholderText), 1));
    painter.setBrush(inside);
    painter.drawPath(capsule);

    // The filled part, cut to the track's rounded ends.
    QRectF filled = track.adjusted(-0.5, -0.5, 0.5, 0.5);
    if (minimum() == 0 && maximum() == 0) {
        const double position = ReduceMotion::isOn() ? 0.5 : runningPosition(Clock::monotonicMs());
        filled.setWidth(filled.width() * stretch);
        // In a width of 120 the stretch is 42 wide and 78 are free, so position 0.5 puts its left
        // edge at 39.
        filled.moveLeft(filled.left() + position * (width() - filled.width()));
    } else {
        const double span = double(maximum()) - minimum();
        // Computed in double, so a wide range can't overflow. A reset bar, whose value lies below
        // the minimum, is clamped to 0 and shows the bare track.
        const double share = span > 0 ? std::clamp((double(value()) - minimum()) / span, 0.0, 1.0) : 0.0;
        if (share <= 0)
            return;
        // Never narrower than high, so that a small share keeps its round ends: 1% of 120 is drawn
        // 8 wide, not 1.2.
        filled.setWidth(std::max(filled.width() * share, filled.height()));
    }
    if (layoutDirection() == Qt::RightToLeft)
        filled.moveRight(width() - filled.left());
    QPainterPath bar;
    bar.addRoundedRect(filled, filled.height() / 2, filled.height() / 2);
    QPainterPath outline;
    outline.addRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5, radius + 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Active, QPalette::Link));
    painter.drawPath(bar.intersected(outline));
}
