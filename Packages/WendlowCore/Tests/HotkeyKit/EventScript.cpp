/*
 * Turns a word into an event by its first character, the direction, and the rest, which is a
 * modifier name or a kind letter with a number. Modifier names are tried first. The held set
 * carries over between calls, so words must be passed in the order they happen.
 */
#include "EventScript.h"

#include <QHash>

namespace {

std::optional<ModifierKey> modifierNamed(const QString &name)
{
    static const QHash<QString, ModifierKey> names = {
        {QStringLiteral("lopt"), ModifierKey::leftOption},   {QStringLiteral("ropt"), ModifierKey::rightOption},
        {QStringLiteral("lcmd"), ModifierKey::leftCommand},  {QStringLiteral("rcmd"), ModifierKey::rightCommand},
        {QStringLiteral("lctl"), ModifierKey::leftControl},  {QStringLiteral("rctl"), ModifierKey::rightControl},
        {QStringLiteral("lsh"), ModifierKey::leftShift},     {QStringLiteral("rsh"), ModifierKey::rightShift},
        {QStringLiteral("fn"), ModifierKey::function},
    };
    const auto found = names.constFind(name);
    if (found == names.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

std::optional<InputEvent> EventScript::event(const QString &word)
{
    // Guarantees at least one character after the sign for rest.at(0).
    if (word.size() < 2)
        return std::nullopt;
    const bool down = word.at(0) == QLatin1Char('+');
    QString rest = word.mid(1);
    if (const auto key = modifierNamed(rest)) {
        if (down) {
            // Inserted before the event is made, so the event's set includes the key itself.
            m_held.insert(*key);
            return InputEvent::modifierDown(*key, m_held);
        }
        m_held.remove(*key);
        return InputEvent::modifierUp(*key);
    }
    const QChar kind = rest.at(0);
    // "+k40r" loses its r here, leaving "k40" and the number 40.
    const bool repeat = rest.endsWith(QLatin1Char('r'));
    if (repeat)
        rest.chop(1);
    bool ok = false;
    const int number = rest.mid(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (kind == QLatin1Char('k'))
        return down ? InputEvent::keyDown(quint16(number), ModifierSet::of(m_held), repeat) : InputEvent::keyUp(quint16(number));
    if (kind == QLatin1Char('m'))
        return down ? InputEvent::mouseDown(number) : InputEvent::mouseUp(number);
    return std::nullopt;
}
