#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>

// The floating button's window: a small frameless panel above all windows that never takes
// focus or activates Wendlow, so a click on it leaves the keyboard with the application the
// user types in. It is not managed by the window manager, so it shows on every workspace. It
// moves when dragged by any part that is not a button; onDragEnd runs once per drag, when the
// button is let go. (Keeping a window out of screen capture has no meaning on X11.)
class ButtonPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int initialWidth = 196;
    static constexpr int panelHeight = 56;

    ButtonPanel();

    std::function<void()> onDragEnd;
    bool isDragging() const { return m_dragging; }

    // Keeps the content's shape where translucency cannot be shown.
    void applyShape(const QPainterPath &shape);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressOrigin;
};
