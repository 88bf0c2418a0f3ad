/*
 * Decides from each input event, its time and the session phase whether dictation should start,
 * stop or be cancelled. handle sorts the event into a press of the hotkey, its release, Escape or
 * other input, in that order, and a release goes on to hotkeyReleased, where the mode decides.
 * What a press leaves behind can last until its release, Escape or a reset, while the time of a
 * first tap outlives the release. The phase comes in with each call, so the engine keeps no copy
 * of it.
 */
#include "HotkeyEngine.h"

#include "KeyNames.h"

HotkeyEngine::HotkeyEngine(const Hotkey &hotkey, HotkeyMode mode)
    : m_hotkey(hotkey)
    , m_mode(mode)
{
}

void HotkeyEngine::setHotkey(const Hotkey &hotkey)
{
    m_hotkey = hotkey;
    reset();
}

void HotkeyEngine::setMode(HotkeyMode mode)
{
    m_mode = mode;
    reset();
}

void HotkeyEngine::reset()
{
    m_pressedAt.reset();
    m_firstTapAt.reset();
    m_pressIsClean = false;
    m_pressStarted = false;
}

// A modifier press is clean only when no other modifier is down with it: pressed while Shift is
// held, a left Option hotkey still counts as pressed, but can neither start nor tap. Key and
// button presses begin clean; for a key, the modifiers must match exactly.
HotkeyEngine::Press HotkeyEngine::pressOf(const InputEvent &event) const
{
    switch (m_hotkey.kind()) {
    case Hotkey::Kind::modifier:
        if (event.kind() == InputEvent::Kind::modifierDown && event.modifierKey() == m_hotkey.modifierKey())
            return {true, event.held() == QSet<ModifierKey>{m_hotkey.modifierKey()}};
        break;
    case Hotkey::Kind::key:
        if (event.kind() == InputEvent::Kind::keyDown && event.code() == m_hotkey.code()
            && event.modifiers() == m_hotkey.modifiers())
            return {true, true};
        break;
    case Hotkey::Kind::mouseButton:
        if (event.kind() == InputEvent::Kind::mouseDown && event.button() == m_hotkey.button())
            return {true, true};
        break;
    }
    return {};
}

bool HotkeyEngine::isRelease(const InputEvent &event) const
{
    switch (m_hotkey.kind()) {
    case Hotkey::Kind::modifier:
        return event.kind() == InputEvent::Kind::modifierUp && event.modifierKey() == m_hotkey.modifierKey();
    case Hotkey::Kind::key:
        // The modifiers are left out here, since the user may let go of them before the key and
        // the release must still be matched.
        return event.kind() == InputEvent::Kind::keyUp && event.code() == m_hotkey.code();
    case Hotkey::Kind::mouseButton:
        return event.kind() == InputEvent::Kind::mouseUp && event.button() == m_hotkey.button();
    }
    return false;
}

// Any key-down, modifier-down or mouse-down that is not the hotkey's own press.
bool HotkeyEngine::isOtherInput(const InputEvent &event)
{
    switch (event.kind()) {
    case InputEvent::Kind::keyDown:
    case InputEvent::Kind::modifierDown:
    case InputEvent::Kind::mouseDown:
        return true;
    default:
        return false;
    }
}

std::optional<HotkeyAction> HotkeyEngine::handle(const InputEvent &event, double time, SessionPhase phase)
{
    // Repeats of a held hotkey would otherwise look like new presses, moving m_pressedAt and
    // clearing m_pressStarted once listening, so that the release would no longer stop the
    // dictation.
    if (event.kind() == InputEvent::Kind::keyDown && event.isRepeat())
        return std::nullopt;

    if (const Press press = pressOf(event); press.isPress) {
        m_pressedAt = time;
        m_pressIsClean = press.isClean;
        m_pressStarted = press.isClean && (m_mode == HotkeyMode::hold || m_mode == HotkeyMode::tapOrHold)
            && phase == SessionPhase::idle;
        if (m_pressStarted)
            return HotkeyAction::start;
        return std::nullopt;
    }

    const bool escapeCancels = event.kind() == InputEvent::Kind::keyDown && event.code() == KeyNames::escape
        && phase != SessionPhase::idle;

    if (!m_pressedAt) {
        if (escapeCancels) {
            reset();
            return HotkeyAction::cancel;
        }
        if (isOtherInput(event))
            m_firstTapAt.reset();
        return std::nullopt;
    }

    if (isRelease(event))
        return hotkeyReleased(time, phase);
    if (escapeCancels) {
        reset();
        return HotkeyAction::cancel;
    }
    if (isOtherInput(event)) {
        m_firstTapAt.reset();
        // The press stays recorded so that its release is still matched, but it can no longer
        // count as a tap.
        m_pressIsClean = false;
        // A held modifier hotkey used as part of a shortcut ends its hold-to-talk dictation.
        if (m_hotkey.kind() == Hotkey::Kind::modifier && m_pressStarted && phase == SessionPhase::listening) {
            // Keeps the coming release from also asking for a stop.
            m_pressStarted = false;
            return HotkeyAction::cancel;
        }
    }
    return std::nullopt;
}

std::optional<HotkeyAction> HotkeyEngine::toggle(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::idle:
        return HotkeyAction::start;
    case SessionPhase::listening:
        return HotkeyAction::stop;
    case SessionPhase::processing:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HotkeyAction> HotkeyEngine::hotkeyReleased(double time, SessionPhase phase)
{
    if (!m_pressedAt)
        return std::nullopt;
    const double pressedAt = *m_pressedAt;
    const double duration = time - pressedAt;
    const bool clean = m_pressIsClean;
    const bool started = m_pressStarted;
    m_pressedAt.reset();
    m_pressIsClean = false;
    m_pressStarted = false;

    const bool listening = phase == SessionPhase::listening;
    const bool quickTap = clean && duration <= holdThreshold;
    switch (m_mode) {
    case HotkeyMode::hold:
        if (started && listening)
            return HotkeyAction::stop;
        return std::nullopt;
    case HotkeyMode::tapOrHold:
        if (started) {
            // A short press leaves the dictation running: released after 0.3 s it goes on until
            // the next clean press is released, while after 0.8 s the release itself stops it.
            if (listening && duration > holdThreshold)
                return HotkeyAction::stop;
            return std::nullopt;
        }
        if (listening && clean)
            return HotkeyAction::stop;
        return std::nullopt;
    case HotkeyMode::tap:
        if (quickTap)
            return toggle(phase);
        return std::nullopt;
    case HotkeyMode::doubleTap:
        if (!quickTap) {
            m_firstTapAt.reset();
            return std::nullopt;
        }
        // Measured from the first press to the second release: quick taps pressed at 10.0 and
        // 10.4, the second released at 10.6, give 0.6 and toggle. Released at 10.8 it is too late,
        // and 10.4 becomes the new first tap.
        if (m_firstTapAt && time - *m_firstTapAt <= doubleTapWindow) {
            m_firstTapAt.reset();
            return toggle(phase);
        }
        m_firstTapAt = pressedAt;
        return std::nullopt;
    }
    return std::nullopt;
}
