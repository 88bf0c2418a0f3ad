#pragma once

#include "Hotkey.h"
#include "HotkeyAction.h"
#include "HotkeyMode.h"
#include "InputEvent.h"
#include "SessionPhase.h"

#include <optional>

// The press state machine of the global hotkey. Fed every input event with its time (seconds
// on the caller's clock) and the session phase, it answers with at most one action. It has no
// clock of its own: a tap or double tap is recognised at the release, from the times given.
class HotkeyEngine
{
public:
    static constexpr double doubleTapWindow = 0.7;
    static constexpr double holdThreshold = 0.5;

    HotkeyEngine(const Hotkey &hotkey, HotkeyMode mode);

    Hotkey hotkey() const { return m_hotkey; }
    HotkeyMode mode() const { return m_mode; }
    // Both clear the press state.
    void setHotkey(const Hotkey &hotkey);
    void setMode(HotkeyMode mode);
    void reset();

    // True while a press that started a dictation is still down.
    bool isHoldingToTalk() const { return m_pressStarted && m_pressedAt.has_value(); }

    std::optional<HotkeyAction> handle(const InputEvent &event, double time, SessionPhase phase);

private:
    struct Press
    {
        bool isPress = false;
        bool isClean = false;
    };
    Press pressOf(const InputEvent &event) const;
    bool isRelease(const InputEvent &event) const;
    static bool isOtherInput(const InputEvent &event);
    std::optional<HotkeyAction> hotkeyReleased(double time, SessionPhase phase);
    static std::optional<HotkeyAction> toggle(SessionPhase phase);

    Hotkey m_hotkey;
    HotkeyMode m_mode;
    std::optional<double> m_pressedAt;
    bool m_pressIsClean = false;
    bool m_pressStarted = false;
    std::optional<double> m_firstTapAt;
};
