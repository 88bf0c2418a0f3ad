#pragma once

#include <QObject>

// The body of an observed setter: `field` takes `value` and each of the object's signals is
// emitted, in order, only when that changed the field. True when it did.
template <typename T, typename Object, typename... Signals>
bool assign(T &field, const T &value, Object *object, Signals... signals)
{
    if (field == value)
        return false;
    field = value;
    (Q_EMIT(object->*signals)(), ...);
    return true;
}
