#include "FFmpegAudioDecoder.h"

#include "CaptureKit/Recording.h"
#include "Utils/FileAudioError.h"

#include <QByteArray>
#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int outputRate = Recording::sampleRate;
constexpr int ioBufferSize = 64 * 1024;
// A decoder that keeps failing without giving a frame is given up on.
constexpr int maxErrorsInARow = 1000;
// Sample rates outside these are refused: a rate of a few hertz turns each input sample into
// thousands of output samples, so a small file would ask for gigabytes.
constexpr int lowestRate = 1000;
constexpr int highestRate = 768000;
// The most channels the converter takes.
constexpr int maxChannels = 64;
// The largest block the library may allocate at once.
constexpr std::size_t maxLibraryBlock = 256u << 20;
// The FFmpeg demuxers allowed: m4a, mp4, mov, m4v and qta are all "mov"; the rest by their names.
constexpr auto allowedDemuxers = "mov,mp3,wav,aac,flac,aiff,caf";

int readFromFile(void *opaque, uint8_t *buffer, int size)
{
    const int fd = *static_cast<int *>(opaque);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return AVERROR(errno);
        return n == 0 ? AVERROR_EOF : int(n);
    }
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    whence &= ~AVSEEK_FORCE;
    const off_t position = ::lseek(fd, off_t(offset), whence);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}

// Demuxers ask for other files through this (playlists, concat scripts, references in movies);
// none of the allowed kinds needs one, so every such request is refused.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

[[noreturn]] void fail(FileAudioError error)
{
    throw error;
}

void configureLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The library's own messages can quote names and text from inside a file.
        av_log_set_level(AV_LOG_QUIET);
        // Demuxers size some blocks by what a file claims (a WAV's tag text, for one), so a file
        // of a few bytes could have gigabytes cleared for it. No block of an audio file the
        // allowed kinds read comes near this; a larger claim fails as the file's fault.
        av_max_alloc(maxLibraryBlock);
    });
}

} // namespace

struct FFmpegAudioDecoder::Parts
{
    int fd = -1;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    AVChannelLayout resamplerLayout{};
    int resamplerRate = 0;
    int resamplerFormat = -1;
    bool backlog = false; // the converter holds output that a read did not want yet
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    bool inputEnded = false;
    bool ended = false;   // the decoder has given its last frame
    // What a converter gave when it was flushed, at the end or before a change of format:
    // handed out before anything else.
    std::vector<float> spill;
    qint64 framesDecoded = 0;
    qint64 decodeErrors = 0;
    int errorsInARow = 0;

    ~Parts()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0)
            ::close(fd);
    }

    void openFile(const QByteArray &path);
    void openContainer();
    void openTrack();
    void feedPacket();
    void convert(std::vector<float> &out, std::size_t wanted);
    void prepareResampler();
    void takeBacklog(std::vector<float> &out, std::size_t wanted);
    void takeSpill(std::vector<float> &out, std::size_t wanted);
    void drainResampler();
    int resample(std::vector<float> &out, int capacity, const uint8_t **input, int count);
    void noteDecodeError();
};

FFmpegAudioDecoder::FFmpegAudioDecoder(const QByteArray &path)
    : d(std::make_unique<Parts>())
{
    configureLibrary();
    d->openFile(path);
    d->openContainer();
    d->openTrack();
}

FFmpegAudioDecoder::FFmpegAudioDecoder(const QString &path)
    : FFmpegAudioDecoder(QFile::encodeName(path))
{
}

FFmpegAudioDecoder::~FFmpegAudioDecoder() = default;

void FFmpegAudioDecoder::Parts::openFile(const QByteArray &path)
{
    // Opened without blocking so that a FIFO or device is seen and refused, not waited on.
    if (path.isEmpty())
        fail(FileAudioError::unreadable);
    fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail(errno == ENOENT || errno == ENOTDIR ? FileAudioError::nothingAt(path) : FileAudioError::unreadable);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        fail(FileAudioError::unreadable);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        fail(FileAudioError::unreadable);
}

void FFmpegAudioDecoder::Parts::openContainer()
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (!buffer)
        fail(FileAudioError::unreadable);
    io = avio_alloc_context(buffer, ioBufferSize, 0, &fd, readFromFile, nullptr, seekInFile);
    if (!io) {
        av_free(buffer);
        fail(FileAudioError::unreadable);
    }
    format = avformat_alloc_context();
    if (!format)
        fail(FileAudioError::unreadable);
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->format_whitelist = av_strdup(allowedDemuxers);
    format->protocol_whitelist = av_strdup("file");
    format->io_open = refuseNestedOpen;

    AVDictionary *options = nullptr;
    av_dict_set(&options, "enable_drefs", "0", 0);
    // No name is given: the kind is told from the content alone, never from the extension.
    const int opened = avformat_open_input(&format, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        format = nullptr; // freed by avformat_open_input
        fail(FileAudioError::unreadable);
    }
}

void FFmpegAudioDecoder::Parts::openTrack()
{
    if (format->nb_streams == 0)
        fail(FileAudioError::unreadable);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream *candidate = format->streams[i];
        if (stream < 0 && candidate->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = int(i);
        else
            candidate->discard = AVDISCARD_ALL;
    }
    if (stream < 0)
        fail(FileAudioError::noAudioTrack);
    if (avformat_find_stream_info(format, nullptr) < 0)
        fail(FileAudioError::unreadable);

    AVStream *track = format->streams[stream];
    const int rate = track->codecpar->sample_rate;
    if (rate < lowestRate || rate > highestRate)
        fail(FileAudioError::unreadable);
    const AVCodec *decoder = avcodec_find_decoder(track->codecpar->codec_id);
    if (!decoder)
        fail(FileAudioError::unreadable);
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, track->codecpar) < 0)
        fail(FileAudioError::unreadable);
    codec->pkt_timebase = track->time_base;
    if (avcodec_open2(codec, decoder, nullptr) < 0)
        fail(FileAudioError::unreadable);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame)
        fail(FileAudioError::unreadable);
}

bool FFmpegAudioDecoder::read(std::vector<float> &out, std::size_t wanted)
{
    const std::size_t start = out.size();
    while (out.size() - start < wanted) {
        const std::size_t still = wanted - (out.size() - start);
        if (!d->spill.empty()) {
            d->takeSpill(out, still);
            continue;
        }
        if (d->backlog) {
            d->takeBacklog(out, still);
            continue;
        }
        if (d->ended)
            break;
        const int received = avcodec_receive_frame(d->codec, d->frame);
        if (received == 0) {
            ++d->framesDecoded;
            d->errorsInARow = 0;
            d->convert(out, still);
            av_frame_unref(d->frame);
        } else if (received == AVERROR(EAGAIN)) {
            d->feedPacket();
        } else if (received == AVERROR_EOF) {
            if (d->resampler)
                d->drainResampler();
            d->ended = true;
            // Damaged through and through: not one frame could be decoded.
            if (d->framesDecoded == 0 && d->decodeErrors > 0)
                fail(FileAudioError::unreadable);
        } else if (received == AVERROR_INVALIDDATA) {
            d->noteDecodeError();
        } else {
            fail(FileAudioError::unreadable);
        }
    }
    return !(d->ended && d->spill.empty() && !d->backlog);
}

void FFmpegAudioDecoder::Parts::feedPacket()
{
    if (inputEnded) {
        // The decoder was flushed and still wants input: treat it as the end.
        ended = true;
        return;
    }
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) {
        inputEnded = true;
        avcodec_send_packet(codec, nullptr);
        return;
    }
    if (read < 0)
        fail(FileAudioError::unreadable);
    if (packet->stream_index != stream) {
        av_packet_unref(packet);
        return;
    }
    const int sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    if (sent == AVERROR_INVALIDDATA)
        noteDecodeError(); // one damaged packet is skipped
    else if (sent < 0 && sent != AVERROR(EAGAIN))
        fail(FileAudioError::unreadable);
}

void FFmpegAudioDecoder::Parts::noteDecodeError()
{
    ++decodeErrors;
    if (++errorsInARow > maxErrorsInARow)
        fail(FileAudioError::unreadable);
}

void FFmpegAudioDecoder::Parts::prepareResampler()
{
    if (frame->sample_rate < lowestRate || frame->sample_rate > highestRate
        || frame->ch_layout.nb_channels <= 0 || frame->ch_layout.nb_channels > maxChannels)
        fail(FileAudioError::unreadable);
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
        fail(FileAudioError::unreadable);

    if (resampler && av_channel_layout_compare(&layout, &resamplerLayout) == 0
        && frame->sample_rate == resamplerRate && frame->format == resamplerFormat) {
        av_channel_layout_uninit(&layout);
        return;
    }
    if (resampler) {
        // The track changed its format midway: finish what the old converter holds first.
        drainResampler();
        swr_free(&resampler);
    }
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    const int made = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLT, outputRate, &layout,
                                         AVSampleFormat(frame->format), frame->sample_rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerLayout = layout;
    resamplerRate = frame->sample_rate;
    resamplerFormat = frame->format;
    if (made < 0)
        fail(FileAudioError::unreadable);
    // One channel as the mean of all: the library's own mix adds them at 0.707 each, so a loud
    // stereo file would come out 3 dB above its channels and clip.
    const int channels = layout.nb_channels;
    std::vector<double> mean(std::size_t(channels), 1.0 / channels);
    if (swr_set_matrix(resampler, mean.data(), channels) < 0 || swr_init(resampler) < 0)
        fail(FileAudioError::unreadable);
}

// Converts the frame, but gives no more than `wanted` samples: what else the frame makes stays
// in the converter for the next read, so one frame never costs more memory than a read asks.
void FFmpegAudioDecoder::Parts::convert(std::vector<float> &out, std::size_t wanted)
{
    prepareResampler();
    // Behind the spill of an old converter, if there is one, so that the order is kept.
    std::vector<float> &target = spill.empty() ? out : spill;
    const int possible = swr_get_out_samples(resampler, frame->nb_samples);
    if (possible < 0)
        fail(FileAudioError::unreadable);
    const int capacity = int(std::min<std::size_t>(std::size_t(possible), std::max<std::size_t>(wanted, 1)));
    const int made = resample(target, capacity, const_cast<const uint8_t **>(frame->extended_data),
                              frame->nb_samples);
    if (made < 0)
        fail(FileAudioError::unreadable);
    backlog = made == capacity && capacity < possible;
}

void FFmpegAudioDecoder::Parts::takeBacklog(std::vector<float> &out, std::size_t wanted)
{
    // No input: the converter gives what it holds, no more than asked.
    const uint8_t *none[maxChannels] = {};
    const int capacity = int(std::min<std::size_t>(wanted, 4096));
    const int made = resample(out, capacity, none, 0);
    if (made < 0)
        fail(FileAudioError::unreadable);
    backlog = made == capacity;
}

void FFmpegAudioDecoder::Parts::takeSpill(std::vector<float> &out, std::size_t wanted)
{
    const auto taken = std::ptrdiff_t(std::min(wanted, spill.size()));
    out.insert(out.end(), spill.begin(), spill.begin() + taken);
    spill.erase(spill.begin(), spill.begin() + taken);
}

// Flushes the converter into the spill: what it holds is at most its filter's length.
void FFmpegAudioDecoder::Parts::drainResampler()
{
    for (;;) {
        const int capacity = swr_get_out_samples(resampler, 0);
        if (capacity <= 0 || resample(spill, capacity, nullptr, 0) <= 0)
            return;
    }
}

// Converts `count` input samples (none: what the converter still holds) onto the end of `out`,
// at most `capacity` of them; returns how many came, or the library's error.
int FFmpegAudioDecoder::Parts::resample(std::vector<float> &out, int capacity,
                                        const uint8_t **input, int count)
{
    const std::size_t old = out.size();
    out.resize(old + std::size_t(capacity));
    auto *target = reinterpret_cast<uint8_t *>(out.data() + old);
    const int made = swr_convert(resampler, &target, capacity, input, count);
    out.resize(old + std::size_t(std::max(made, 0)));
    return made;
}

std::optional<double> FFmpegAudioDecoder::statedSeconds() const
{
    const AVStream *track = d->format->streams[d->stream];
    if (track->duration != AV_NOPTS_VALUE && track->duration > 0)
        return double(track->duration) * av_q2d(track->time_base);
    if (d->format->duration != AV_NOPTS_VALUE && d->format->duration > 0)
        return double(d->format->duration) / double(AV_TIME_BASE);
    return std::nullopt;
}
