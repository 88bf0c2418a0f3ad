#pragma once

#include <cstddef>

// Where a long recording is cut into pieces: at the quietest moment near the end of a piece,
// so that a cut falls between words rather than inside one.
namespace AudioPieceCut {

// Samples of the frames compared (20 ms) and the step between them (10 ms), at 16 kHz.
inline constexpr std::size_t frameLength = 320;
inline constexpr std::size_t frameStep = 160;

// A cut in (count - window, count]: the middle of the quietest frame that lies within the
// last `window` samples; later frames win ties. Returns count when there is no frame to weigh.
std::size_t quietPoint(const float *samples, std::size_t count, std::size_t window);

} // namespace AudioPieceCut
