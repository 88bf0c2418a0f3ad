// Feeds arbitrary bytes, as a file in memory, to the decoder and cuts them into pieces as the
// file queue does. No read may give more samples than it asked for and every piece must keep to
// its bound; anything but a FileAudioError is a fault, and so is memory beyond the fuzzer's limit.
#include "SpeechKit/AudioFileReader.h"
#include "SpeechKit/FFmpegAudioDecoder.h"
#include "Utils/FileAudioError.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t pieceSamples = 16000;

// The decoder, held to its promise of never giving more than asked.
class CheckedDecoder final : public AudioDecoder
{
public:
    explicit CheckedDecoder(const QString &path) : m_decoder(path) {}
    bool read(std::vector<float> &out, std::size_t wanted) override
    {
        const std::size_t before = out.size();
        const bool more = m_decoder.read(out, wanted);
        if (out.size() - before > wanted)
            std::abort();
        return more;
    }
    std::optional<double> statedSeconds() const override { return m_decoder.statedSeconds(); }

private:
    FFmpegAudioDecoder m_decoder;
};

struct MemoryFile
{
    int fd = ::memfd_create("fuzz-audio", MFD_CLOEXEC);
    ~MemoryFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MemoryFile file;
    if (file.fd < 0 || ::write(file.fd, data, size) != ssize_t(size))
        std::abort();
    try {
        AudioFileReader reader(std::make_unique<CheckedDecoder>(QStringLiteral("/proc/self/fd/%1").arg(file.fd)),
                               pieceSamples, pieceSamples / 4);
        for (;;) {
            const AudioPieces::Piece piece = reader.next();
            if (piece.audio.samples.size() > pieceSamples)
                std::abort();
            if (piece.last)
                break;
        }
    } catch (const FileAudioError &) {
    }
    return 0;
}
