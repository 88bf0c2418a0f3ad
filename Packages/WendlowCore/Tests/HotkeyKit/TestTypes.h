/*
 * Lets the tests use hotkey values as QTest data columns, write a set of held modifiers briefly,
 * and see readable text when a comparison of hotkeys or events fails.
 */
#pragma once

#include "HotkeyKit/Hotkey.h"
#include "HotkeyKit/HotkeyMode.h"
#include "HotkeyKit/InputEvent.h"

#include <QMetaType>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(HotkeyMode)
Q_DECLARE_METATYPE(ModifierKey)

// The modifier keys held down, as an event's held() gives them.
inline QSet<ModifierKey> held(std::initializer_list<ModifierKey::Value> keys)
{
    QSet<ModifierKey> set;
    for (auto key : keys)
        set.insert(key);
    return set;
}

namespace QTest {

// QTest releases the returned text with delete[], so it has to be a qstrdup copy and not a pointer
// into the temporary byte array.
template<>
inline char *toString(const Hotkey &hotkey)
{
    return qstrdup(hotkey.toJson().constData());
}

template<>
inline char *toString(const InputEvent &event)
{
    return qstrdup(event.description().toUtf8().constData());
}

} // namespace QTest
