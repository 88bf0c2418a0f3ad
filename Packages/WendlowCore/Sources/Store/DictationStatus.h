#pragma once

#include <QString>

#include <optional>

// The state of a dictation, stored as its raw value.
class DictationStatus
{
public:
    enum Value { typed, failed, cancelled };

    constexpr DictationStatus(Value value = typed) : m_value(value) {}

    // Exact, case-sensitive; none for any other text.
    static std::optional<DictationStatus> fromRaw(const QString &raw);
    QString rawValue() const;

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};
