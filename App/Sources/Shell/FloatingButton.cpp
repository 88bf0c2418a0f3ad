/*
 * Builds the panel on the first enabled refresh, then keeps it placed, sized and shaped from the
 * stored offset, the size the bar reports and a timer that polls for the pointer's screen. The
 * offset in Defaults is the lasting record of the position: the end of a drag writes it, a reset
 * removes it and each placement reads it afresh. m_screen notes the last placement, so the poll
 * can leave the panel alone while the pointer stays on that screen.
 */
#include "Shell/FloatingButton.h"

#include "Services/SharedSettings.h"
#include "Session/DictationSession.h"
#include "Shell/ButtonPanel.h"
#include "Shell/FloatingBarHost.h"
#include "Shell/FloatingBarView.h"
#include "Shell/FloatingButtonPlacement.h"
#include "Store/Defaults.h"
#include "Surfaces/PointerScreen.h"

#include <QGuiApplication>

FloatingButton::FloatingButton(DictationSession &session, std::function<void()> toggle, QObject *parent)
    : QObject(parent), m_session(session), m_toggle(std::move(toggle))
{
    m_follow.setInterval(followMs);
    connect(&m_follow, &QTimer::timeout, this, &FloatingButton::followPointer);
}

// Defined here, where ButtonPanel is a complete type, because the unique_ptr needs that to delete
// it.
FloatingButton::~FloatingButton() = default;

bool FloatingButton::isEnabled()
{
    // The fallbacks differ: with nothing stored the switch reads as on but setup as unfinished, so
    // no button shows.
    const Defaults &defaults = Defaults::shared();
    return defaults.boolValue(enabledKey).value_or(true) && defaults.boolValue(SharedSettings::setupCompleteKey).value_or(false);
}

ButtonPanel *FloatingButton::panel() const
{
    return m_panel.get();
}

FloatingBarView *FloatingButton::bar() const
{
    return m_host ? m_host->view() : nullptr;
}

void FloatingButton::refresh()
{
    if (!isEnabled()) {
        if (m_panel)
            m_panel->hide();
        m_follow.stop();
        return;
    }
    if (!m_panel)
        build();
    place();
    m_panel->show();
    m_panel->raise();
    // Starting a running timer restarts its interval, so frequent refreshes would keep putting off
    // the poll.
    if (!m_follow.isActive())
        m_follow.start();
}

void FloatingButton::build()
{
    m_panel = std::make_unique<ButtonPanel>();
    m_host = new FloatingBarHost(
        m_session, [this] { toggle(); }, [this] { m_session.cancel(); },
        [this](const QSize &size) { resizeTo(size); }, m_panel.get());
    m_host->move(0, 0);
    m_panel->onDragEnd = [this] { saveOffset(); };
    resizeTo(m_host->size());
}

void FloatingButton::resizeTo(const QSize &size)
{
    if (!m_panel)
        return;
    const QRect frame = m_panel->geometry();
    const QRect resized = FloatingButtonPlacement::resized(frame, size.width());
    if (resized != frame)
        m_panel->setGeometry(QRect(resized.topLeft(), QSize(resized.width(), ButtonPanel::panelHeight)));
    // Runs even when the frame is unchanged, so the call at the end of build also sets the shape.
    if (m_host)
        m_panel->applyShape(m_host->view()->shape());
}

void FloatingButton::place()
{
    QScreen *screen = PointerScreen::current();
    if (!m_panel || !screen)
        return;
    m_screen = screen;
    // On another X screen the window is made anew there, so it is shown again; on another
    // monitor of the same X screen the move alone takes it there.
    QScreen *current = m_panel->screen();
    if (current && current != screen && !current->virtualSiblings().contains(screen)) {
        const bool shown = m_panel->isVisible();
        m_panel->hide();
        m_panel->setScreen(screen);
        if (shown)
            m_panel->show();
    } else if (current != screen) {
        m_panel->setScreen(screen);
    }
    const QSizeF offset = FloatingButtonPlacement::parseOffset(Defaults::shared().string(offsetKey));
    m_panel->move(FloatingButtonPlacement::place(screen->availableGeometry(), m_panel->size(), offset));
}

void FloatingButton::saveOffset()
{
    if (!m_panel)
        return;
    const QRect frame = m_panel->geometry();
    QScreen *screen = nullptr;
    // The panel's frame is in the coordinates of its own X screen.
    const QList<QScreen *> screens = m_panel->screen() ? m_panel->screen()->virtualSiblings() : QGuiApplication::screens();
    for (QScreen *candidate : screens) {
        // The first screen the frame touches wins, even if more of the panel lies on another. A
        // panel past that screen's right or bottom edge gives a negative offset, which is stored
        // as it is and clamped at the next placement.
        if (candidate->geometry().intersects(frame)) {
            screen = candidate;
            break;
        }
    }
    if (!screen)
        screen = PointerScreen::current();
    if (!screen)
        return;
    // While the pointer is still on this screen, the next poll finds a match and leaves the panel
    // where it was dropped.
    m_screen = screen;
    const QSizeF offset = FloatingButtonPlacement::offsetOf(screen->availableGeometry(), frame);
    Defaults::shared().setString(offsetKey, FloatingButtonPlacement::offsetText(offset));
}

void FloatingButton::followPointer()
{
    if (!m_panel || m_panel->isDragging())
        return;
    QScreen *screen = PointerScreen::current();
    // QPointer turns null when its screen is destroyed, and null never counts as a match, so the
    // button is then placed again.
    if (screen && m_screen && screen == m_screen)
        return;
    place();
}

void FloatingButton::resetPosition()
{
    Defaults::shared().remove(offsetKey);
    // If no screen is found just now, the null makes the next poll try again.
    m_screen = nullptr;
    place();
}

void FloatingButton::toggle() const
{
    if (m_toggle)
        m_toggle();
}
