/*
 * Answers with the installed clock or, while there is none, with a single system clock created on
 * the first call of current().
 */
#include "Clock.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

class SystemClock final : public Clock
{
public:
    SystemClock() { m_started.start(); }
    QDateTime currentDateTime() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 currentMonotonicMs() const override { return m_started.elapsed(); }

private:
    QElapsedTimer m_started;
};

// Atomic, so the pointer can be swapped while other threads read it; the clock must outlive its
// use.
std::atomic<const Clock *> installed{nullptr};

} // namespace

const Clock &Clock::current()
{
    static const SystemClock system;
    const Clock *clock = installed.load();
    return clock ? *clock : system;
}

void Clock::setForTesting(const Clock *clock)
{
    installed.store(clock);
}
