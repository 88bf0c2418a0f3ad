#pragma once

#include <QString>

// An application as the window system shows it: the process behind a top-level window.
struct RunningApplication
{
    qint64 processId = 0;   // from _NET_WM_PID; 0 when the window does not say
    quint64 window = 0;     // the window that was active
    QString windowClass;    // the class part of WM_CLASS, empty when absent

    // Two readings name the same application when they name the same process; windows
    // without a process id are compared by window.
    bool sameApplication(const RunningApplication &other) const
    {
        if (processId != 0 || other.processId != 0)
            return processId == other.processId;
        return window == other.window;
    }
};
