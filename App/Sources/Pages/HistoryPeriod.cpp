/*
 * Names the four time ranges and turns one into the earliest moment it lets through.
 */
#include "Pages/HistoryPeriod.h"

QList<HistoryPeriod> HistoryPeriod::allCases()
{
    return {today, week, month, all};
}

QString HistoryPeriod::rawValue() const
{
    switch (m_value) {
    case today:
        return QStringLiteral("Today");
    case week:
        return QStringLiteral("7 days");
    case month:
        return QStringLiteral("30 days");
    case all:
        break;
    }
    return QStringLiteral("All");
}

std::optional<QDateTime> HistoryPeriod::cutoff(const QDateTime &now) const
{
    const QDateTime local = now.toLocalTime();
    switch (m_value) {
    case today:
        return local.date().startOfDay();
    case week:
        // At 10:00 on March 15 this gives 10:00 on March 8, so a dictation from 9:00 that day is
        // already out.
        return local.addDays(-7);
    case month:
        return local.addDays(-30);
    case all:
        break;
    }
    return std::nullopt;
}
