#include "DictationStatus.h"

std::optional<DictationStatus> DictationStatus::fromRaw(const QString &raw)
{
    if (raw == QLatin1String("typed"))
        return typed;
    if (raw == QLatin1String("failed"))
        return failed;
    if (raw == QLatin1String("cancelled"))
        return cancelled;
    return std::nullopt;
}

QString DictationStatus::rawValue() const
{
    switch (m_value) {
    case failed:
        return QStringLiteral("failed");
    case cancelled:
        return QStringLiteral("cancelled");
    case typed:
        break;
    }
    return QStringLiteral("typed");
}
