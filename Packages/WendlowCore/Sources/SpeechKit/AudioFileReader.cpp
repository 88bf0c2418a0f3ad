/*
 * Cuts a decoder's sample stream into pieces of limited length and marks the last one. Samples
 * left behind a cut stay in the buffer and begin the next piece, so the pieces joined in order
 * give back the whole track.
 */
#include "AudioFileReader.h"

#include "AudioPieceCut.h"
#include "Utils/FileAudioError.h"

#include <algorithm>

AudioFileReader::AudioFileReader(std::unique_ptr<AudioDecoder> decoder, std::size_t maxPieceSamples,
                                 std::size_t cutWindow)
    : m_decoder(std::move(decoder))
    // A piece never ends before the minimum, so a file too short for speech is one piece.
    , m_maxPiece(std::max(maxPieceSamples, minimumSamples))
    , m_cutWindow(std::min(cutWindow, m_maxPiece / 2))
{
}

AudioPieces::Piece AudioFileReader::next()
{
    // Calls after the last piece give an empty piece, again marked last.
    if (m_done)
        return {{}, true};
    if (m_buffer.capacity() == 0)
        m_buffer.reserve(m_maxPiece + 1);
    // One sample beyond a full piece tells whether more follows.
    while (m_more && m_buffer.size() <= m_maxPiece)
        m_more = m_decoder->read(m_buffer, m_maxPiece + 1 - m_buffer.size());

    Piece piece;
    // With a limit of 100, a track of 100 samples is one last piece; with 101 it is cut, even
    // though the decoder has ended.
    if (!m_more && m_buffer.size() <= m_maxPiece) {
        // Counts earlier pieces too, so a short remainder of a longer track is not taken for an
        // empty file.
        if (m_delivered + m_buffer.size() < minimumSamples)
            throw FileAudioError(FileAudioError::empty);
        piece.audio.samples = std::move(m_buffer);
        piece.last = true;
        m_buffer = {};
        m_done = true;
    } else {
        const std::size_t cut = AudioPieceCut::firstPiece(m_buffer.data(), m_buffer.size(), m_maxPiece, m_cutWindow);
        piece.audio.samples.assign(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(cut));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(cut));
    }
    m_delivered += piece.audio.samples.size();
    return piece;
}

std::optional<double> AudioFileReader::statedSeconds() const
{
    return m_decoder->statedSeconds();
}
