/*
 * Converts the history setting between its stored text, its label and a length in seconds. Reading
 * goes through fromRaw(), which matches the text against the ids that setCurrent() writes, so both
 * directions share one spelling.
 */
#include "KeepHistory.h"

#include "Defaults.h"

#include <limits>

QList<KeepHistory> KeepHistory::allCases()
{
    return {forever, thirtyDays, sevenDays, oneDay, off};
}

std::optional<KeepHistory> KeepHistory::fromRaw(const QString &raw)
{
    // A case left out of allCases() could be stored but not read back: current() would then give
    // the standard value.
    for (KeepHistory keep : allCases()) {
        if (keep.id() == raw)
            return keep;
    }
    return std::nullopt;
}

KeepHistory KeepHistory::current()
{
    const auto raw = Defaults::shared().string(defaultsKey);
    return raw ? fromRaw(*raw).value_or(KeepHistory(standard)) : KeepHistory(standard);
}

void KeepHistory::setCurrent(KeepHistory keep)
{
    Defaults::shared().setString(defaultsKey, keep.id());
}

QString KeepHistory::id() const
{
    switch (m_value) {
    case forever:
        return QStringLiteral("forever");
    case thirtyDays:
        return QStringLiteral("30days");
    case sevenDays:
        return QStringLiteral("7days");
    case oneDay:
        return QStringLiteral("1day");
    case off:
        return QStringLiteral("off");
    }
    return QStringLiteral("forever");
}

QString KeepHistory::label() const
{
    switch (m_value) {
    case forever:
        return QStringLiteral("Forever");
    case thirtyDays:
        return QStringLiteral("30 days");
    case sevenDays:
        return QStringLiteral("7 days");
    case oneDay:
        return QStringLiteral("1 day");
    case off:
        return QStringLiteral("Off");
    }
    return QStringLiteral("Forever");
}

std::optional<double> KeepHistory::lifetime() const
{
    // Forever gives no number, while off gives 0 seconds, so callers must tell none from zero.
    if (m_value == forever)
        return std::nullopt;
    return order();
}

// Infinity places forever above every finite length, so keepsLess() needs no special case: 7 days
// is less than 30 days as 604800 < 2592000, and equal settings give false.
double KeepHistory::order() const
{
    switch (m_value) {
    case forever:
        return std::numeric_limits<double>::infinity();
    case thirtyDays:
        return 2592000;
    case sevenDays:
        return 604800;
    case oneDay:
        return 86400;
    case off:
        return 0;
    }
    return std::numeric_limits<double>::infinity();
}

bool KeepHistory::keepsLess(KeepHistory than) const
{
    return order() < than.order();
}
