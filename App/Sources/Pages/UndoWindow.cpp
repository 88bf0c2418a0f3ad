/*
 * Tells the time in milliseconds, from a replacement clock while one is set.
 */
#include "Pages/UndoWindow.h"

#include <time.h>

namespace {

std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

qint64 UndoWindow::clockMs()
{
    if (testClock())
        return testClock()();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void UndoWindow::setClockForTesting(std::function<qint64()> clock)
{
    // An empty function brings the system clock back.
    testClock() = std::move(clock);
}
