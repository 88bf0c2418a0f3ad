#pragma once

#include <array>
#include <optional>

// Where the time between a stop and the typed text goes: each step of the latest dictation's
// way marks its end, in order. Read by the benchmarks; main thread only.
namespace StopTiming {

enum class Step {
    recorderStop,  // the recording is handed over
    transcription, // the recogniser's text is back
    polish,        // fillers and exact fixes are applied
    cleanup,       // the rewrite (none without the cleanup model)
    focusReturn,   // focus is back where the dictation started
    fieldReading,  // the focused field is read for the final period
    insertion,     // the text is placed
};
constexpr int stepCount = 7;

void begin();
// The first mark of a step after begin() counts.
void mark(Step step);

// Seconds each step took in the latest dictation; none while a step has not ended yet.
std::optional<std::array<double, stepCount>> steps();

} // namespace StopTiming
