/*
 * Converts between sample vectors and audio data through libsndfile. Writing goes to a descriptor
 * the caller keeps; reading opens a path or a byte array and ends in firstChannel(), which checks
 * the stated size, takes out one channel and closes the handle. MemoryFile supplies the callbacks
 * through which libsndfile reads the byte array.
 */
#include "WavFile.h"

#include "BoundedFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace WavFile {

int16_t pcm16(float sample)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(sample))
        return 0;
    // 0.5 gives 16384 and -1.0 gives -32768, but 1.0 gives 32768, one more than int16_t holds, so
    // the clipping comes before the cast.
    const double scaled = std::nearbyint(double(sample) * 32768.0);
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    return int16_t(scaled);
}

bool writePcm16(int fd, const std::vector<int16_t> &samples, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (!sf_format_check(&info))
        return false;
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file)
        return false;
    const sf_count_t frames = sf_count_t(samples.size());
    const bool written = sf_write_short(file, samples.data(), frames) == frames;
    // Closing finishes the file and can itself fail, so it runs even after a short write and its
    // result counts.
    const bool closed = sf_close(file) == 0;
    return written && closed;
}

namespace {

// Reads the first channel of an open file and closes it.
std::optional<std::vector<float>> firstChannel(SNDFILE *file, const SF_INFO &info)
{
    std::optional<std::vector<float>> result;
    const sf_count_t limit = sf_count_t(std::numeric_limits<uint32_t>::max());
    // The stated counts are checked before they size a buffer; the division keeps frames times
    // channels from overflowing sf_count_t.
    if (info.channels > 0 && info.frames >= 0 && info.frames <= limit
        && info.frames <= std::numeric_limits<sf_count_t>::max() / info.channels) {
        sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
        std::vector<float> interleaved(size_t(info.frames) * size_t(info.channels));
        const sf_count_t read = info.frames == 0 ? 0 : sf_readf_float(file, interleaved.data(), info.frames);
        // Fewer frames than stated give nothing at all rather than a shortened sound.
        if (read == info.frames) {
            std::vector<float> first(size_t(info.frames));
            // Frames are interleaved, so in stereo the first channel sits at 0, 2, 4 and so on.
            for (size_t i = 0; i < first.size(); ++i)
                first[i] = interleaved[i * size_t(info.channels)];
            result = std::move(first);
        }
    }
    sf_close(file);
    return result;
}

// A file in memory, read through libsndfile's virtual I/O.
struct MemoryFile
{
    // Held by reference, so the bytes must outlive this object and the handle reading through it.
    const QByteArray &bytes;
    sf_count_t position = 0;

    static MemoryFile &of(void *data) { return *static_cast<MemoryFile *>(data); }
    static sf_count_t length(void *data) { return of(data).bytes.size(); }
    static sf_count_t tell(void *data) { return of(data).position; }
    static sf_count_t seek(sf_count_t offset, int whence, void *data)
    {
        MemoryFile &file = of(data);
        const sf_count_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.bytes.size() : 0;
        const sf_count_t target = base + offset;
        // A refused target leaves the position as it was. With 100 bytes, SEEK_END and -10 gives
        // 90, an offset of 0 gives 100, and +1 is refused.
        if (target < 0 || target > file.bytes.size())
            return -1;
        file.position = target;
        return target;
    }
    static sf_count_t read(void *into, sf_count_t count, void *data)
    {
        MemoryFile &file = of(data);
        const sf_count_t available = std::max<sf_count_t>(0, file.bytes.size() - file.position);
        const sf_count_t taken = std::min(count, available);
        std::memcpy(into, file.bytes.constData() + file.position, size_t(taken));
        file.position += taken;
        return taken;
    }
    static sf_count_t write(const void *, sf_count_t, void *) { return 0; }
};

} // namespace

std::optional<std::vector<float>> readFirstChannel(const QString &path)
{
    // Only regular files: a FIFO or a device would block or never end.
    const int fd = BoundedFile::openRegular(path).fd;
    if (fd < 0)
        return std::nullopt;
    SF_INFO info{};
    // SF_TRUE gives the descriptor to libsndfile, so the sf_close() in firstChannel() closes it
    // too.
    SNDFILE *file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!file)
        return std::nullopt;
    return firstChannel(file, info);
}

std::optional<Sound> decodeFirstChannel(const QByteArray &bytes)
{
    SF_VIRTUAL_IO io{&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read, &MemoryFile::write, &MemoryFile::tell};
    MemoryFile memory{bytes};
    SF_INFO info{};
    SNDFILE *file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file)
        return std::nullopt;
    const int rate = info.samplerate;
    auto samples = firstChannel(file, info);
    // The rate is judged only after firstChannel() has run, because that call also closes the
    // handle.
    if (!samples || rate <= 0)
        return std::nullopt;
    return Sound{std::move(*samples), rate};
}

} // namespace WavFile
