#pragma once

#include "Utils/Clock.h"

#include <QDateTime>

// The time of a page test: the wall clock stands at a chosen moment and the monotonic clock,
// which counts the time the computer is awake (the History's undo window), at a chosen count,
// both moved only by the test. Installed for as long as it lives.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &now)
        : m_now(now)
    {
        Clock::setForTesting(this);
    }
    ~FixedClock() override { Clock::setForTesting(nullptr); }

    QDateTime currentDateTime() const override { return m_now; }
    qint64 currentMonotonicMs() const override { return m_awakeMs; }

    void setNow(const QDateTime &now) { m_now = now; }
    // Moves both clocks on, as time passing while the computer is awake does.
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_awakeMs += ms;
    }
    // The computer sleeps: the wall clock moves on, the monotonic clock stands still.
    void sleep(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
    qint64 m_awakeMs = 5000000;
};
