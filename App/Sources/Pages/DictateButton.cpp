/*
 * Draws a round button whose colour, glyph, accessible name and enabled state follow one stored
 * phase. setPhase keeps these together and runs the timer only during the working phases, when
 * each tick asks for a repaint and paintEvent draws a spinner in place of the glyph.
 */
#include "Pages/DictateButton.h"

#include "Surfaces/Brand.h"
#include "Surfaces/Spinner.h"
#include "Surfaces/Symbol.h"
#include "Utils/Clock.h"

#include <QPainter>

DictateButton::DictateButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_spin.setInterval(Spinner::frameMs);
    connect(&m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Going through setPhase gives the name, enabled state and timer their matching first values.
    setPhase(Phase::idle);
}

bool DictateButton::isProcessing(Phase phase)
{
    return phase == Phase::transcribing || phase == Phase::cleaning || phase == Phase::inserting;
}

QColor DictateButton::fill(Phase phase)
{
    if (phase == Phase::listening)
        return Brand::red();
    if (isProcessing(phase))
        return Brand::orange();
    return Brand::accentColor();
}

QString DictateButton::accessibleLabel(Phase phase)
{
    if (isProcessing(phase))
        return QStringLiteral("Working, please wait");
    if (phase == Phase::listening)
        return QStringLiteral("Stop and Type");
    return QStringLiteral("Dictate");
}

void DictateButton::setPhase(Phase phase)
{
    m_phase = phase;
    setEnabled(!isProcessing(phase));
    setAccessibleName(accessibleLabel(phase));
    if (isProcessing(phase))
        m_spin.start();
    else
        m_spin.stop();
    update();
}

// Keeps clicks to the circle by comparing the squared distance from the centre with the squared
// radius, side * side / 4. For a side of 100, a point 40 across and 40 down gives 3200 against
// 2500 and is outside, though within the square.
bool DictateButton::hitButton(const QPoint &pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= side * side / 4.0;
}

void DictateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor circle = fill(m_phase);
    if (isDown())
        circle = circle.darker(112);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(rect()));
    const QPointF centre = QRectF(rect()).center();
    if (isProcessing(m_phase)) {
        // The spinner is given the time instead of a frame count, so the timer only has to trigger
        // repaints and no animation state is kept here.
        Spinner::paint(painter, QRectF(centre - QPointF(14, 14), QSizeF(28, 28)), Qt::white, Clock::monotonicMs());
        return;
    }
    const QString glyph = m_phase == Phase::listening ? QStringLiteral("stop.fill") : QStringLiteral("mic.fill");
    const double size = m_phase == Phase::listening ? 30 : 36;
    Symbol::paint(painter, glyph, QRectF(centre - QPointF(size / 2, size / 2), QSizeF(size, size)), Qt::white);
}
