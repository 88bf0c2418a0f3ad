#pragma once

#include <QString>
#include <QtGlobal>

// The timings of one microphone start, filled by the recorder and logged by start timing.
struct MicStartReport
{
    QString micName;
    quint32 transport = 0;   // four-character transport code, 0 when unknown (see MicSpeed)
    double setup = 0;        // seconds from the start to just before the stream was started
    double engineStart = 0;  // seconds the stream start took; both starts after a restart
    bool restarted = false;  // true when no sound came within the first wait

    // One line for the log, e.g. "USB mic started in 83 ms after 12 ms of setup".
    QString summary() const;

    friend bool operator==(const MicStartReport &, const MicStartReport &) = default;
};
