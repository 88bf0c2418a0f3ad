/*
 * Moves audio between memory and files through libsndfile: mono 16-bit samples out to an open
 * descriptor, and the first channel of a file in as floats. Failure is reported by the return
 * value alone.
 */
#include "WavFile.h"

#include "BoundedFile.h"

#include <sndfile.h>

#include <limits>

namespace WavFile {

bool writePcm16(int fd, const std::vector<int16_t> &samples, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!sf_format_check(&info))
        return false;
    // SF_FALSE leaves the descriptor open after sf_close, so closing it stays with the caller; the
    // reader below passes SF_TRUE instead and hands its own over.
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(samples.size());
    const bool written = sf_write_short(file, samples.data(), frames) == frames;
    // Closing also completes the header, so its result counts even when every sample was accepted.
    const bool closed = sf_close(file) == 0;
    return written && closed;
}

std::optional<std::vector<float>> readFirstChannel(const QString &path)
{
    // Only regular files: a FIFO or a device would block or never end.
    const int fd = BoundedFile::openRegular(path).fd;
    if (fd < 0)
        return std::nullopt;
    SF_INFO info{};
    SNDFILE *file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file)
        return std::nullopt;
    std::optional<std::vector<float>> result;
    const sf_count_t limit = sf_count_t(std::numeric_limits<uint32_t>::max());
    // Channel and frame counts come from the file. The division checks that their product fits
    // sf_count_t before the buffer is sized by it.
    if (info.channels > 0 && info.frames >= 0 && info.frames <= limit
        && info.frames <= std::numeric_limits<sf_count_t>::max() / info.channels) {
        // Scales samples to the range -1.0 to 1.0: a 16-bit value of 16384 is read as 0.5.
        sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
        // A file with no frames gives an empty vector, not nullopt, which is kept for failures.
        const sf_count_t read = info.frames == 0 ? 0 : sf_readf_float(file, interleaved.data(), info.frames);
        if (read == info.frames) {
            std::vector<float> first(size_t(info.frames));
            // Frames are interleaved: with two channels, the first channel is at indexes 0, 2, 4.
            for (size_t i = 0; i < first.size(); ++i)
                first[i] = interleaved[i * size_t(info.channels)];
            result = std::move(first);
        }
    }
    sf_close(file);
    return result;
}

} // namespace WavFile
