/*
 * Scans the samples once, so -0.8 and 0.5 give 0.8.
 */
#include "Recording.h"

#include <cmath>

float Recording::peak() const
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::fmax(peak, std::fabs(sample));
    return peak;
}
