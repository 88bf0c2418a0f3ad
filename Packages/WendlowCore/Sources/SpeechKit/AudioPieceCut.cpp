/*
 * Picks a cut by sliding a short frame over the tail of a piece and keeping the frame with the
 * smallest sum of squares.
 */
#include "AudioPieceCut.h"

#include <algorithm>

namespace AudioPieceCut {

std::size_t quietPoint(const float *samples, std::size_t count, std::size_t window)
{
    window = std::min(window, count);
    if (window < frameLength)
        return count;
    const std::size_t from = count - window;
    std::size_t best = count;
    double bestEnergy = 0.0;
    for (std::size_t start = from; start + frameLength <= count; start += frameStep) {
        double energy = 0.0;
        for (std::size_t i = start; i < start + frameLength; ++i)
            energy += double(samples[i]) * double(samples[i]);
        // `best == count` means no frame weighed yet; a real start is always smaller.
        if (best == count || energy <= bestEnergy) {
            best = start;
            bestEnergy = energy;
        }
    }
    // With count 1000 and window 480, frames start at 520 and 680; choosing 680 cuts at 840.
    return best == count ? count : best + frameLength / 2;
}

std::size_t firstPiece(const float *samples, std::size_t count, std::size_t maxPiece, std::size_t window)
{
    if (count <= maxPiece)
        return count;
    return quietPoint(samples, maxPiece, std::min(window, maxPiece / 2));
}

} // namespace AudioPieceCut
