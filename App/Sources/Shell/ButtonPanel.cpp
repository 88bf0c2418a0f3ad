/*
 * Drags the panel by hand: a press notes the pointer and the window's position, moves beyond the
 * drag distance shift the window, and the release reports the end.
 */
#include "Shell/ButtonPanel.h"

#include "Surfaces/FloatingPanel.h"

#include <QApplication>
#include <QMouseEvent>

ButtonPanel::ButtonPanel()
    : QWidget(nullptr)
{
    FloatingPanel::configure(this, false);
    setWindowTitle(QStringLiteral("Wendlow"));
    resize(initialWidth, panelHeight);
}

void ButtonPanel::applyShape(const QPainterPath &shape)
{
    FloatingPanel::applyShape(this, shape);
}

void ButtonPanel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressOrigin = pos();
    event->accept();
}

void ButtonPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    // Measured from the press, not the last event, so skipped moves leave no error.
    const QPoint moved = event->globalPosition().toPoint() - m_pressGlobal;
    if (!m_dragging && moved.manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    move(m_pressOrigin + moved);
}

void ButtonPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging)
        return;
    // Cleared first, so isDragging() is already false inside onDragEnd.
    m_dragging = false;
    if (onDragEnd)
        onDragEnd();
}
