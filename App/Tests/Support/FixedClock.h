#pragma once

#include "Clock.h"
#include "Pages/UndoWindow.h"

#include <QDateTime>

// The time of a page test: the wall clock stands at a chosen moment and the clock that counts
// sleep (the History's undo window) stands at a chosen count, both moved only by the test.
// Installed for as long as it lives.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QDateTime &now)
        : m_now(now)
    {
        Clock::setForTesting(this);
        UndoWindow::setClockForTesting([this] { return m_bootMs; });
    }
    ~FixedClock() override
    {
        UndoWindow::setClockForTesting({});
        Clock::setForTesting(nullptr);
    }

    QDateTime currentDateTime() const override { return m_now; }
    qint64 currentMonotonicMs() const override { return m_bootMs; }

    void setNow(const QDateTime &now) { m_now = now; }
    // Moves both clocks on, as time passing (awake or asleep) does.
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_bootMs += ms;
    }

private:
    QDateTime m_now;
    qint64 m_bootMs = 5000000;
};
