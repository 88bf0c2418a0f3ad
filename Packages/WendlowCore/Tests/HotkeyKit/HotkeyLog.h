#pragma once

#include <QStringList>

// Collects the messages of the "hotkey" log category while it lives.
class HotkeyLog
{
public:
    HotkeyLog();
    ~HotkeyLog();

    QStringList lines() const;
    void clear();
};
