#pragma once

#include "Utils/Clock.h"

// A clock that moves only when the test moves it; installed for as long as it lives.
class ManualClock : public Clock
{
public:
    ManualClock() { Clock::setForTesting(this); }
    ~ManualClock() override { Clock::setForTesting(nullptr); }

    QDateTime currentDateTime() const override { return QDateTime::fromMSecsSinceEpoch(m_ms, Qt::UTC); }
    qint64 currentMonotonicMs() const override { return m_ms; }
    void advance(qint64 ms) { m_ms += ms; }

private:
    qint64 m_ms = 1000000;
};
