#pragma once

#include "ModifierKey.h"
#include "ModifierSet.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The global hotkey: a modifier key on its own, an ordinary key with exactly some modifiers,
// or a mouse button. Key codes are macOS virtual key codes; buttons count 0 left, 1 right,
// 2 middle and up.
class Hotkey
{
public:
    enum class Kind : quint8 { modifier, key, mouseButton };

    static Hotkey modifier(ModifierKey key);
    static Hotkey key(quint16 code, ModifierSet modifiers = {});
    static Hotkey mouseButton(int button);
    // The left Option key, Left Alt on this desktop.
    static Hotkey standard();

    Kind kind() const { return m_kind; }
    ModifierKey modifierKey() const { return m_modifierKey; }
    quint16 code() const { return m_code; }
    ModifierSet modifiers() const { return m_modifiers; }
    int button() const { return m_button; }

    QString displayName() const;
    QString sentenceName() const;
    // A modifier key or a key that a key press here is delivered as (EventTranslation), except
    // Escape without modifiers; mouse buttons 2 to 31.
    bool isAllowed() const;
    bool isOption() const;

    // Keys a user types with: codes 0 to 51 except 10.
    static const QSet<quint16> &typingKeys();
    // Keys of the everyday shortcuts (copy, paste, undo, …), Ctrl shortcuts on this desktop.
    static const QSet<quint16> &commandShortcuts();
    std::optional<QString> commonShortcutWarning() const;

    // The stored form: compact JSON with exactly one of "modifier", "key", "mouseButton".
    QByteArray toJson() const;
    static std::optional<Hotkey> fromJson(const QByteArray &json);

    bool operator==(const Hotkey &other) const;

private:
    Hotkey() = default;

    Kind m_kind = Kind::modifier;
    ModifierKey m_modifierKey = ModifierKey::leftOption;
    quint16 m_code = 0;
    ModifierSet m_modifiers;
    int m_button = 0;
};
