#pragma once

#include <QString>

// What the hotkey asks of the dictation session.
enum class HotkeyAction : quint8 { start, stop, cancel };

inline QString caseName(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::start:
        return QStringLiteral("start");
    case HotkeyAction::stop:
        return QStringLiteral("stop");
    case HotkeyAction::cancel:
        return QStringLiteral("cancel");
    }
    return {};
}
