#pragma once

#include "Hotkey.h"
#include "InputEvent.h"

#include <optional>

// Turns the input events of one recording into a new hotkey, or the decision to keep the old
// one. A modifier is recorded at its release when nothing else came in between, a key at its
// key-down with the modifiers held, a mouse button at its press.
class HotkeyRecorder
{
public:
    class Outcome
    {
    public:
        enum class Kind : quint8 { recorded, keptOld };

        static Outcome recorded(const Hotkey &hotkey) { return Outcome(Kind::recorded, hotkey); }
        static Outcome keptOld() { return Outcome(Kind::keptOld, Hotkey::standard()); }

        Kind kind() const { return m_kind; }
        // Meaningful for recorded only.
        Hotkey hotkey() const { return m_hotkey; }

        bool operator==(const Outcome &other) const
        {
            return m_kind == other.m_kind && (m_kind == Kind::keptOld || m_hotkey == other.m_hotkey);
        }

    private:
        Outcome(Kind kind, const Hotkey &hotkey) : m_kind(kind), m_hotkey(hotkey) {}
        Kind m_kind;
        Hotkey m_hotkey;
    };

    std::optional<ModifierKey> loneModifier() const { return m_loneModifier; }

    // None means recording goes on.
    std::optional<Outcome> handle(const InputEvent &event);

private:
    std::optional<ModifierKey> m_loneModifier;
};
