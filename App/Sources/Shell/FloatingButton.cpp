#include "Shell/FloatingButton.h"

#include "Defaults.h"
#include "Setup/SetupWindow.h"

FloatingButton::FloatingButton(DictationSession &session, std::function<void()> toggle, QObject *parent)
    : QObject(parent), m_session(session), m_toggle(std::move(toggle))
{
}

bool FloatingButton::isEnabled()
{
    const Defaults &defaults = Defaults::shared();
    return defaults.boolValue(enabledKey).value_or(true) && defaults.boolValue(SetupWindow::setupCompleteKey).value_or(false);
}

void FloatingButton::refresh()
{
    // The button's panel is not built yet.
}

void FloatingButton::toggle() const
{
    if (m_toggle)
        m_toggle();
}
