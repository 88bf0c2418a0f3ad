#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The time range the History page lists: the current day, the last 7 or 30 calendar days, or
// everything. Shown and stored as its raw value.
class HistoryPeriod
{
public:
    enum Value { today, week, month, all };

    constexpr HistoryPeriod(Value value = all) : m_value(value) {}

    static QList<HistoryPeriod> allCases();
    // "Today", "7 days", "30 days", "All".
    QString rawValue() const;

    // The earliest date a listed dictation may have, in the local calendar at `now`: local
    // midnight for today, the same clock time 7 or 30 calendar days back; none for all.
    std::optional<QDateTime> cutoff(const QDateTime &now) const;

    constexpr Value value() const { return m_value; }
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};
