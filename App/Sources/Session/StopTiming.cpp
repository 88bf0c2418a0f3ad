#include "Session/StopTiming.h"

#include "Session/StartTiming.h"

namespace StopTiming {

namespace {

double beganAt = 0;
std::array<double, stepCount> endedAt{};

} // namespace

void begin()
{
    beganAt = StartTiming::uptime();
    endedAt.fill(0);
}

void mark(Step step)
{
    // A step ends at its first mark: a benchmark that sees the text arrive marks the insertion
    // before the inserter has restored the clipboard.
    if (!(endedAt[int(step)] > 0))
        endedAt[int(step)] = StartTiming::uptime();
}

std::optional<std::array<double, stepCount>> steps()
{
    if (!(beganAt > 0) || !(endedAt.back() > 0))
        return std::nullopt;
    std::array<double, stepCount> taken{};
    double from = beganAt;
    for (int step = 0; step < stepCount; ++step) {
        // A step that was skipped (no rewrite without the cleanup model) took no time.
        const double end = endedAt[step] > 0 ? endedAt[step] : from;
        taken[step] = end - from;
        from = end;
    }
    return taken;
}

} // namespace StopTiming
