#pragma once

#include <QList>
#include <QString>

#include <optional>

// How the hotkey is pressed: double tap, tap, hold, or tap or hold.
class HotkeyMode
{
public:
    enum Value : quint8 { doubleTap, tap, hold, tapOrHold };

    constexpr HotkeyMode(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static constexpr HotkeyMode standard() { return doubleTap; }
    static const QList<HotkeyMode> &allCases();
    static std::optional<HotkeyMode> fromRawValue(QStringView rawValue);

    QString rawValue() const;
    QString displayName() const;

private:
    Value m_value;
};
