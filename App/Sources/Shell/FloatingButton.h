#pragma once

#include "Services/FloatingButtonControl.h"

#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class ButtonPanel;
class DictationSession;
class FloatingBarHost;
class FloatingBarView;

// The floating Dictate button's controller: shows the button while its setting is on (the
// default) and setup is complete, places it at the remembered distance from the bottom-right
// corner of the usable area of the screen the pointer is on, remembers where the user drags it,
// and moves it to the pointer's screen (checked every 0.3 seconds, never during a drag).
// Its main button runs the toggle it was built with; its cancel control cancels the session.
// Screens added or removed are not watched: the button is placed again when the pointer is
// found on another screen, at the next refresh, or after a reset.
class FloatingButton : public QObject, public FloatingButtonControl
{
    Q_OBJECT

public:
    static constexpr int followMs = 300;

    FloatingButton(DictationSession &session, std::function<void()> toggle, QObject *parent = nullptr);
    ~FloatingButton() override;

    // The switch is on (absent, or not a boolean, counts as on) and setup is complete.
    static bool isEnabled();
    // Shows or hides the button by isEnabled(); a shown button goes back to its place.
    void refresh() override;
    // Forgets the dragged place and puts the button 24 × 24 from the corner at once.
    void resetPosition();
    void toggle() const;

    // The screen the button was last placed on.
    QScreen *screen() const { return m_screen; }
    ButtonPanel *panel() const;
    FloatingBarView *bar() const;
    bool isFollowing() const { return m_follow.isActive(); }

private:
    void build();
    void place();
    void saveOffset();
    void followPointer();
    void resizeTo(const QSize &size);

    DictationSession &m_session;
    std::function<void()> m_toggle;
    std::unique_ptr<ButtonPanel> m_panel;
    FloatingBarHost *m_host = nullptr;
    QTimer m_follow;
    QPointer<QScreen> m_screen;
};
