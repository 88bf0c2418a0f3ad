#pragma once

#include "Hotkey.h"
#include "HotkeyMode.h"
#include "InputEvent.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(Hotkey)
Q_DECLARE_METATYPE(HotkeyMode)
Q_DECLARE_METATYPE(ModifierKey)

namespace QTest {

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
