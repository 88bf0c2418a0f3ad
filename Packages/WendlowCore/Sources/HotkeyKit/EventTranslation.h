#pragma once

#include "InputEvent.h"

#include <QList>
#include <QSet>

#include <optional>

// Turns the raw key and button events of the X server into input events. Raw events carry
// neither modifier state nor auto-repeat, so the translation keeps the set of keys held down
// itself, seeded from the keyboard's state when listening starts.
//
// X key codes (the evdev code + 8) become the macOS virtual key codes that stored hotkeys and
// the settings file keep; X buttons become button numbers 0 left, 1 right, 2 middle, 3 and up
// the extra buttons (X buttons 8 and up); the wheel (X buttons 4 to 7) is ignored.
class EventTranslation
{
public:
    // Keys with no macOS key code are delivered as this plus the X key code, so they still count
    // as other input; no hotkey can be made of them (they are not among keyPressCodes()).
    static constexpr quint16 unmappedKeyBase = 0x100;
    static constexpr quint16 capsLock = 57;

    static std::optional<quint16> keyCode(quint32 xKeycode);
    // What a key press of this desktop can be delivered as, found by pressing each X key on its
    // own: the macOS key codes of keys of their own (the codes of the table, less the modifier
    // keys and Caps Lock), and the modifier keys (Fn has no X key). A hotkey of any other key
    // could never be pressed.
    static const QSet<quint16> &keyPressCodes();
    static const QSet<ModifierKey> &modifierPressKeys();
    static std::optional<int> button(quint32 xButton);

    void seed(const QList<quint32> &xKeycodesDown);
    void clear() { m_held.clear(); }

    std::optional<InputEvent> keyPressed(quint32 xKeycode);
    std::optional<InputEvent> keyReleased(quint32 xKeycode);
    // The left and right buttons give presses only: no hotkey is made of them, and only their
    // press counts (as other input, or as the end of recording a hotkey).
    static std::optional<InputEvent> buttonPressed(quint32 xButton);
    static std::optional<InputEvent> buttonReleased(quint32 xButton);

    QSet<ModifierKey> heldModifiers() const;
    ModifierSet modifierSet() const;

private:
    struct Deliverable
    {
        QSet<quint16> keyCodes;
        QSet<ModifierKey> modifiers;
    };
    static const Deliverable &deliverable();
    static quint16 deliveredCode(quint32 xKeycode);

    QSet<quint32> m_held;
};
