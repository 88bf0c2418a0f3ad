/*
 * Converts between a dictation's state and its stored text; the two functions mirror each other,
 * so a new state needs an entry in both.
 */
#include "DictationStatus.h"

std::optional<DictationStatus> DictationStatus::fromRaw(const QString &raw)
{
    if (raw == QLatin1String("typed"))
        return typed;
    if (raw == QLatin1String("failed"))
        return failed;
    if (raw == QLatin1String("cancelled"))
        return cancelled;
    if (raw == QLatin1String("interrupted"))
        return interrupted;
    return std::nullopt;
}

QString DictationStatus::rawValue() const
{
    // Without a default label, a compiler can warn about a state not handled here.
    switch (m_value) {
    case failed:
        return QStringLiteral("failed");
    case cancelled:
        return QStringLiteral("cancelled");
    case interrupted:
        return QStringLiteral("interrupted");
    case typed:
        break;
    }
    return QStringLiteral("typed");
}
