/*
 * Keeps each mode's stored name and shown name in one table, which also supplies the list of cases
 * and the lookup from a stored name.
 */
#include "HotkeyMode.h"

namespace {

struct Entry
{
    HotkeyMode::Value mode;
    const char *rawValue;
    const char *displayName;
};

// rawValue and displayName index this table by the enum's value, so its order must match the enum:
// hold is 2 and must stay the third entry.
constexpr Entry entries[] = {
    {HotkeyMode::doubleTap, "doubleTap", "Double-tap"},
    {HotkeyMode::tap, "tap", "Tap"},
    {HotkeyMode::hold, "hold", "Hold"},
    {HotkeyMode::tapOrHold, "tapOrHold", "Tap or hold"},
};

} // namespace

const QList<HotkeyMode> &HotkeyMode::allCases()
{
    static const QList<HotkeyMode> cases = [] {
        QList<HotkeyMode> list;
        for (const Entry &e : entries)
            list.append(e.mode);
        return list;
    }();
    return cases;
}

std::optional<HotkeyMode> HotkeyMode::fromRawValue(QStringView rawValue)
{
    for (const Entry &e : entries) {
        if (rawValue == QLatin1String(e.rawValue))
            return e.mode;
    }
    return std::nullopt;
}

QString HotkeyMode::rawValue() const
{
    return QLatin1String(entries[m_value].rawValue);
}

QString HotkeyMode::displayName() const
{
    return QLatin1String(entries[m_value].displayName);
}
