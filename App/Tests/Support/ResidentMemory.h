#pragma once

// This process's resident memory, from /proc/self/status, in MiB.
namespace ResidentMemory {

double now();
// The most it held since the start or the last resetPeak().
double peak();
void resetPeak();

} // namespace ResidentMemory
