#pragma once

#include "AudioDecoder.h"
#include "AudioPieceCut.h"
#include "AudioPieces.h"

#include <cstddef>
#include <memory>
#include <vector>

// AudioPieces over a decoder: pieces of at most `maxPieceSamples` samples, each long piece cut at
// a quiet moment within its last `cutWindow` samples. Memory stays within about one piece
// whatever the length of the file.
class AudioFileReader final : public AudioPieces
{
public:
    // Sixty seconds per piece, cut within the last eight.
    static constexpr std::size_t standardPieceSamples = AudioPieceCut::standardPiece;
    static constexpr std::size_t standardCutWindow = AudioPieceCut::standardWindow;
    // Fewer samples than this in the whole file: FileAudioError::empty.
    static constexpr std::size_t minimumSamples = 1600;

    explicit AudioFileReader(std::unique_ptr<AudioDecoder> decoder,
                             std::size_t maxPieceSamples = standardPieceSamples,
                             std::size_t cutWindow = standardCutWindow);

    Piece next() override;
    std::optional<double> statedSeconds() const override;

private:
    std::unique_ptr<AudioDecoder> m_decoder;
    std::size_t m_maxPiece;
    std::size_t m_cutWindow;
    std::vector<float> m_buffer;
    std::size_t m_delivered = 0;
    bool m_more = true;
    bool m_done = false;
};
