#pragma once

#include "HotkeyKit/InputEvent.h"

#include <QSet>
#include <QString>

#include <optional>

// Reads input events written as short words, so the tables read like the key presses:
//   +lopt / -lopt     a modifier key down / up (lopt ropt lcmd rcmd lctl rctl lsh rsh fn);
//                     a modifier-down carries every modifier the script holds at that point
//   +k40 / -k40       key code 40 down (with the generic modifiers held) / up; +k40r a repeat
//   +m2 / -m2         mouse button 2 down / up
class EventScript
{
public:
    std::optional<InputEvent> event(const QString &word);

private:
    QSet<ModifierKey> m_held;
};
