#pragma once

#include "CaptureKit/MicStartReport.h"

#include <QString>

#include <atomic>
#include <optional>

// How long a dictation takes to become audible and to hear: the trigger, the start tone, the
// first audio buffer and the microphone's own start report, logged three seconds after each
// trigger. Times are seconds of monotonic uptime; 0 means not (yet).
namespace StartTiming {

void trigger();
void markTone();
void setMicStart(const MicStartReport &report);
// Called on the recorder's audio thread; stores the time only while none is stored.
void markFirstAudio();

// The log line for a trigger at triggerAt, or none when nothing was triggered.
std::optional<QString> line(double triggerAt, double toneAt, double firstAudioAt,
                            const std::optional<MicStartReport> &micStart);
double uptime();

// Seconds from the latest trigger to its start tone and to its first audio; none while not (yet).
std::optional<double> toneDelay();
std::optional<double> firstAudioDelay();

} // namespace StartTiming
