#pragma once

#include "Hotkey.h"
#include "HotkeyMode.h"

#include <QString>

// How to dictate with a hotkey in a mode, worded once for every surface that tells the user.
// start begins with a capital; stopNamingKey and stop begin in lower case; none ends with a
// full stop, so callers add their own words and punctuation.
class HotkeyWording
{
public:
    HotkeyWording(const Hotkey &hotkey, HotkeyMode mode) : m_hotkey(hotkey), m_mode(mode) {}

    Hotkey hotkey() const { return m_hotkey; }
    HotkeyMode mode() const { return m_mode; }

    QString start() const;
    QString stopNamingKey() const;
    QString stop() const;
    QString summary() const;

private:
    Hotkey m_hotkey;
    HotkeyMode m_mode;
};
