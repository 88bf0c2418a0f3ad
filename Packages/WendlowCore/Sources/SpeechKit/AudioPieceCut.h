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

// Sixty seconds per piece at most, cut within the last eight.
inline constexpr std::size_t standardPiece = 60 * 16000;
inline constexpr std::size_t standardWindow = 8 * 16000;

// The length of the first piece of `count` samples: all of them when they fit in one piece,
// else up to the quiet point within the piece's last `window` samples.
std::size_t firstPiece(const float *samples, std::size_t count, std::size_t maxPiece = standardPiece,
                       std::size_t window = standardWindow);

} // namespace AudioPieceCut
