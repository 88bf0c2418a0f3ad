#pragma once

#include <cstdio>
#include <fstream>
#include <string>

// This process's memory as /proc/self/status reports it, for the tests and benches that measure it.
namespace ProcessMemory {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM", "RssAnon"), or -1.
inline long statusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Sets the peak (VmHWM) back to the present resident size, so that only what follows counts.
inline void resetPeak()
{
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

} // namespace ProcessMemory
