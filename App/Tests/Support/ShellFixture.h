#pragma once

#include "SessionFixture.h"

#include "HotkeyKit/HotkeyController.h"
#include "Services/AppActions.h"
#include "Services/Permissions.h"
#include "Shell/FloatingButton.h"
#include "Shell/WendlowMainView.h"

#include <QMutex>

#include <atomic>
#include <memory>

// What the main window and its pages are built with, from real parts: the session fixture's
// store and session, a hotkey controller without a listener, the floating button, the menu
// actions, and permissions read from a stand-in probe whose answer the test sets.
class ShellFixture
{
public:
    ShellFixture();
    ~ShellFixture();

    // The stand-in probe's answer; it counts as read once the next refresh has run.
    void setReading(const Permissions::Reading &reading);
    Permissions::Reading reading() const;

    WendlowMainView::Environment environment();

    SessionFixture &session() { return m_sessionFixture; }
    DictationSession &dictation() { return *m_session; }
    HotkeyController &hotkeys() { return *m_hotkeys; }
    FloatingButton &floatingButton() { return *m_floatingButton; }
    Permissions &permissions() { return *m_permissions; }
    AppActions &actions() { return *m_actions; }

private:
    SessionFixture m_sessionFixture;
    std::unique_ptr<DictationSession> m_session;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<FloatingButton> m_floatingButton;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<AppActions> m_actions;
    std::shared_ptr<Permissions::Reading> m_reading;
    std::shared_ptr<QMutex> m_mutex;
};
