#pragma once

#include "ModifierKey.h"
#include "ModifierSet.h"

#include <QSet>
#include <QString>

// One key, modifier or mouse event as the global input listener delivers it. Key codes are
// macOS virtual key codes; buttons count 0 left, 1 right, 2 and up the others.
class InputEvent
{
public:
    enum class Kind : quint8 { modifierDown, modifierUp, keyDown, keyUp, mouseDown, mouseUp };

    // held: the modifier keys down after the change, the key itself included.
    static InputEvent modifierDown(ModifierKey key, const QSet<ModifierKey> &held);
    static InputEvent modifierUp(ModifierKey key);
    static InputEvent keyDown(quint16 code, ModifierSet modifiers = {}, bool isRepeat = false);
    static InputEvent keyUp(quint16 code);
    static InputEvent mouseDown(int button);
    static InputEvent mouseUp(int button);

    Kind kind() const { return m_kind; }
    ModifierKey modifierKey() const { return m_key; }
    const QSet<ModifierKey> &held() const { return m_held; }
    quint16 code() const { return m_code; }
    ModifierSet modifiers() const { return m_modifiers; }
    bool isRepeat() const { return m_isRepeat; }
    int button() const { return m_button; }

    bool operator==(const InputEvent &other) const;

    // For test output only; never logged.
    QString description() const;

private:
    explicit InputEvent(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    ModifierKey m_key = ModifierKey::leftOption;
    QSet<ModifierKey> m_held;
    quint16 m_code = 0;
    ModifierSet m_modifiers;
    bool m_isRepeat = false;
    int m_button = 0;
};
