#include "HotkeyRecorder.h"

#include "KeyNames.h"

std::optional<HotkeyRecorder::Outcome> HotkeyRecorder::handle(const InputEvent &event)
{
    switch (event.kind()) {
    case InputEvent::Kind::modifierDown:
        if (event.held() == QSet<ModifierKey>{event.modifierKey()})
            m_loneModifier = event.modifierKey();
        else
            m_loneModifier.reset();
        return std::nullopt;
    case InputEvent::Kind::modifierUp: {
        const bool lone = m_loneModifier == event.modifierKey();
        m_loneModifier.reset();
        if (lone)
            return Outcome::recorded(Hotkey::modifier(event.modifierKey()));
        return std::nullopt;
    }
    case InputEvent::Kind::keyDown: {
        if (event.isRepeat())
            return std::nullopt;
        m_loneModifier.reset();
        if (event.code() == KeyNames::escape && event.modifiers().isEmpty())
            return Outcome::keptOld();
        const Hotkey hotkey = Hotkey::key(event.code(), event.modifiers());
        // A key or button that a stored hotkey cannot hold (a key without a key code of its own
        // in the stored codes, a button above 31) would not survive being read back: recording
        // goes on instead.
        if (!hotkey.isAllowed())
            return std::nullopt;
        return Outcome::recorded(hotkey);
    }
    case InputEvent::Kind::mouseDown: {
        m_loneModifier.reset();
        if (event.button() < 2)
            return Outcome::keptOld();
        const Hotkey hotkey = Hotkey::mouseButton(event.button());
        if (!hotkey.isAllowed())
            return std::nullopt;
        return Outcome::recorded(hotkey);
    }
    case InputEvent::Kind::keyUp:
    case InputEvent::Kind::mouseUp:
        return std::nullopt;
    }
    return std::nullopt;
}
