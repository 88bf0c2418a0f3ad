#pragma once

#include <QDateTime>

// The time as the rules see it. Tests install a clock of their own to move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime currentDateTime() const = 0;
    // Milliseconds from an arbitrary start, never going backwards.
    virtual qint64 currentMonotonicMs() const = 0;

    static const Clock &current();
    static QDateTime now() { return current().currentDateTime(); }
    static qint64 monotonicMs() { return current().currentMonotonicMs(); }

    // Installs a clock (nullptr restores the system clock). Not owned.
    static void setForTesting(const Clock *clock);
};
