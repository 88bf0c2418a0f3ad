/*
 * Installs an event filter on the area, which sees the key presses that its children ignored and
 * passed up to it. The filter is a child of the area and is deleted with it.
 */
#include "Setup/ReturnKey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

namespace {

class ReturnFilter : public QObject
{
public:
    ReturnFilter(QWidget *area, QAbstractButton *button) : QObject(area), m_button(button) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, so that one is allowed; Shift+Return or
        // Ctrl+Enter passes through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        key->accept();
        if (m_button && m_button->isEnabled() && m_button->isVisible())
            m_button->click();
        // The key is used up even when the button couldn't be pressed.
        return true;
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

namespace ReturnKey {

void bind(QWidget *area, QAbstractButton *button)
{
    area->installEventFilter(new ReturnFilter(area, button));
}

} // namespace ReturnKey
