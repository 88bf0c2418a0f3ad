#pragma once

#include "ModifierKey.h"

#include <QSet>
#include <QString>

// The generic modifiers that accompany an ordinary key: control, option (Alt), shift and
// command (Super), over one byte. Left and right are not told apart. Bits other than the four
// pass through unchanged but are never shown or tested.
class ModifierSet
{
public:
    static const ModifierSet control;
    static const ModifierSet option;
    static const ModifierSet shift;
    static const ModifierSet command;

    constexpr ModifierSet() = default;
    constexpr explicit ModifierSet(quint8 rawValue) : m_raw(rawValue) {}
    // The generic modifiers of the held modifier keys; Fn adds none.
    static ModifierSet of(const QSet<ModifierKey> &keys);

    constexpr quint8 rawValue() const { return m_raw; }
    constexpr bool isEmpty() const { return m_raw == 0; }
    constexpr bool contains(ModifierSet other) const { return (m_raw & other.m_raw) == other.m_raw; }

    constexpr ModifierSet operator|(ModifierSet other) const { return ModifierSet(m_raw | other.m_raw); }
    constexpr ModifierSet operator&(ModifierSet other) const { return ModifierSet(m_raw & other.m_raw); }
    constexpr ModifierSet &operator|=(ModifierSet other)
    {
        m_raw |= other.m_raw;
        return *this;
    }
    constexpr bool operator==(const ModifierSet &) const = default;

    // The members as words joined with "+", in the order Ctrl, Alt, Shift, Super: all four give
    // "Ctrl+Alt+Shift+Super+", the empty set an empty string.
    QString symbols() const;

private:
    quint8 m_raw = 0;
};

inline constexpr ModifierSet ModifierSet::control{1};
inline constexpr ModifierSet ModifierSet::option{2};
inline constexpr ModifierSet ModifierSet::shift{4};
inline constexpr ModifierSet ModifierSet::command{8};
