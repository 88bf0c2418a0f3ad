#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// One of the nine modifier keys a hotkey can be made of. Left and right keys stay distinct;
// Caps Lock is none of them.
class ModifierKey
{
public:
    enum Value : quint8 {
        leftOption,
        rightOption,
        leftCommand,
        rightCommand,
        leftControl,
        rightControl,
        leftShift,
        rightShift,
        function,
    };

    constexpr ModifierKey(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static const QList<ModifierKey> &allCases();
    static std::optional<ModifierKey> fromKeyCode(quint16 keyCode);
    static std::optional<ModifierKey> fromRawValue(QStringView rawValue);
    static std::optional<ModifierKey> fromPortableName(QStringView portableName);

    QString rawValue() const;
    quint16 keyCode() const;
    QString displayName() const;
    QString portableName() const;

private:
    Value m_value;
};

inline size_t qHash(ModifierKey key, size_t seed = 0) noexcept
{
    return ::qHash(int(key.value()), seed);
}
