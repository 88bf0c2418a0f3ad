/*
 * Looks up modifier keys in one constant table that pairs each key with its stored name, key code,
 * display name and portable name. Conversions from a key index the table directly, while
 * conversions to a key scan it from the top and give none when no row matches. Both directions
 * read the same rows, so a name or code written out reads back as the same key.
 */
#include "ModifierKey.h"

#include <array>

namespace {

struct Entry
{
    ModifierKey::Value key;
    const char *rawValue;
    quint16 keyCode;
    const char *displayName;
    const char *portableName;
};

// In case order. The key codes are the macOS virtual key codes that stored hotkeys and the
// settings file keep.
constexpr std::array<Entry, 9> entries{{
    {ModifierKey::leftOption, "leftOption", 58, "Left Alt", "left-alt"},
    {ModifierKey::rightOption, "rightOption", 61, "Right Alt", "right-alt"},
    {ModifierKey::leftCommand, "leftCommand", 55, "Left Super", "left-super"},
    {ModifierKey::rightCommand, "rightCommand", 54, "Right Super", "right-super"},
    {ModifierKey::leftControl, "leftControl", 59, "Left Ctrl", "left-ctrl"},
    {ModifierKey::rightControl, "rightControl", 62, "Right Ctrl", "right-ctrl"},
    {ModifierKey::leftShift, "leftShift", 56, "Left Shift", "left-shift"},
    {ModifierKey::rightShift, "rightShift", 60, "Right Shift", "right-shift"},
    {ModifierKey::function, "function", 63, "Fn", "fn"},
}};

// The enum value is the row number, so the table must keep the enum's order: rightCommand is 3 and
// finds the row with code 54.
const Entry &entry(ModifierKey key)
{
    return entries[key.value()];
}

} // namespace

const QList<ModifierKey> &ModifierKey::allCases()
{
    // Built from the table on the first call, then shared by later ones.
    static const QList<ModifierKey> cases = [] {
        QList<ModifierKey> list;
        for (const Entry &e : entries)
            list.append(e.key);
        return list;
    }();
    return cases;
}

std::optional<ModifierKey> ModifierKey::fromKeyCode(quint16 keyCode)
{
    for (const Entry &e : entries) {
        if (e.keyCode == keyCode)
            return e.key;
    }
    return std::nullopt;
}

std::optional<ModifierKey> ModifierKey::fromRawValue(QStringView rawValue)
{
    for (const Entry &e : entries) {
        // The match is exact and case-sensitive: "leftOption" is found, "LeftOption" gives none.
        if (rawValue == QLatin1String(e.rawValue))
            return e.key;
    }
    return std::nullopt;
}

std::optional<ModifierKey> ModifierKey::fromPortableName(QStringView portableName)
{
    for (const Entry &e : entries) {
        if (portableName == QLatin1String(e.portableName))
            return e.key;
    }
    return std::nullopt;
}

QString ModifierKey::rawValue() const
{
    return QLatin1String(entry(*this).rawValue);
}

quint16 ModifierKey::keyCode() const
{
    return entry(*this).keyCode;
}

QString ModifierKey::displayName() const
{
    return QLatin1String(entry(*this).displayName);
}

QString ModifierKey::portableName() const
{
    return QLatin1String(entry(*this).portableName);
}
