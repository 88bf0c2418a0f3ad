#pragma once

#include <QString>

#include <optional>

// The state of a dictation, stored as its raw value. An interrupted dictation is one Wendlow
// quit (or was ended) before it finished: like a failed one, it keeps its audio until it is
// retried or deleted.
class DictationStatus
{
public:
    enum Value { typed, failed, cancelled, interrupted };

    constexpr DictationStatus(Value value = typed) : m_value(value) {}

    // Exact, case-sensitive; none for any other text.
    static std::optional<DictationStatus> fromRaw(const QString &raw);
    QString rawValue() const;
    // Failed and interrupted: the audio waits for a retry and never expires.
    constexpr bool awaitsRetry() const { return m_value == failed || m_value == interrupted; }

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};
