/*
 * Builds, compares and describes input events. Each factory sets the kind and just the fields that
 * kind uses, and leaves the rest at the defaults from the class; comparison and description then
 * switch on the kind to read those same fields. A field added for one kind therefore has to be
 * handled in its factory, in operator== and in description.
 */
#include "InputEvent.h"

#include <QStringList>

InputEvent InputEvent::modifierDown(ModifierKey key, const QSet<ModifierKey> &held)
{
    InputEvent event(Kind::modifierDown);
    event.m_key = key;
    event.m_held = held;
    return event;
}

InputEvent InputEvent::modifierUp(ModifierKey key)
{
    InputEvent event(Kind::modifierUp);
    event.m_key = key;
    return event;
}

InputEvent InputEvent::keyDown(quint16 code, ModifierSet modifiers, bool isRepeat)
{
    InputEvent event(Kind::keyDown);
    event.m_code = code;
    event.m_modifiers = modifiers;
    event.m_isRepeat = isRepeat;
    return event;
}

InputEvent InputEvent::keyUp(quint16 code)
{
    InputEvent event(Kind::keyUp);
    event.m_code = code;
    return event;
}

InputEvent InputEvent::mouseDown(int button)
{
    InputEvent event(Kind::mouseDown);
    event.m_button = button;
    return event;
}

InputEvent InputEvent::mouseUp(int button)
{
    InputEvent event(Kind::mouseUp);
    event.m_button = button;
    return event;
}

// Fields that the kind doesn't use are left out of the comparison. Two keyDown events for the same
// code differ if just one is a repeat, while two keyUp events need only the same code.
bool InputEvent::operator==(const InputEvent &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::modifierDown:
        return m_key == other.m_key && m_held == other.m_held;
    case Kind::modifierUp:
        return m_key == other.m_key;
    case Kind::keyDown:
        return m_code == other.m_code && m_modifiers == other.m_modifiers && m_isRepeat == other.m_isRepeat;
    case Kind::keyUp:
        return m_code == other.m_code;
    case Kind::mouseDown:
    case Kind::mouseUp:
        return m_button == other.m_button;
    }
    return false;
}

QString InputEvent::description() const
{
    switch (m_kind) {
    case Kind::modifierDown: {
        QStringList held;
        // Goes through allCases rather than the set itself, as a QSet has no fixed order and the
        // text could vary between runs.
        for (ModifierKey key : ModifierKey::allCases()) {
            if (m_held.contains(key))
                held.append(key.rawValue());
        }
        return QStringLiteral("modifierDown(%1, held {%2})").arg(m_key.rawValue(), held.join(QLatin1String(", ")));
    }
    case Kind::modifierUp:
        return QStringLiteral("modifierUp(%1)").arg(m_key.rawValue());
    case Kind::keyDown:
        return QStringLiteral("keyDown(%1, modifiers %2%3)")
            .arg(m_code)
            .arg(m_modifiers.rawValue())
            .arg(m_isRepeat ? QStringLiteral(", repeat") : QString());
    case Kind::keyUp:
        return QStringLiteral("keyUp(%1)").arg(m_code);
    case Kind::mouseDown:
        return QStringLiteral("mouseDown(%1)").arg(m_button);
    case Kind::mouseUp:
        return QStringLiteral("mouseUp(%1)").arg(m_button);
    }
    return {};
}
