// Decoding throughput of audio and video files (seconds of audio per second of decoding), the
// peak memory of decoding a two-hour file piece by piece, as the file queue does, and the peak
// memory of hostile files that state a sample rate of 1 Hz beside that of an ordinary file.
// The media files are made once with ffmpeg beside the benchmark executable.

#include "ProcessMemory.h"

#include "SpeechKit/AudioFileLoader.h"
#include "SpeechKit/AudioFileReader.h"
#include "SpeechKit/FFmpegAudioDecoder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

QString mediaFolder()
{
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
                           + QStringLiteral("/bench-media");
    QDir().mkpath(folder);
    return folder;
}

// A file of speech-band noise and tones, made once; empty when ffmpeg failed.
QString media(const QString &name, int seconds, bool video)
{
    const QString path = mediaFolder() + QLatin1Char('/') + name;
    if (QFileInfo(path).size() > 0)
        return path;
    const QString audio = QStringLiteral("anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:"
                                         "duration=%1")
                              .arg(seconds);
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    if (video)
        arguments += {"-f", "lavfi", "-i",
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds)};
    arguments += {"-f", "lavfi", "-i", audio, "-ac", "2"};
    if (video)
        arguments += {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-b:a", "128k",
                      "-shortest"};
    else if (name.endsWith(QLatin1String(".m4a")))
        arguments += {"-c:a", "aac", "-b:a", "96k"};
    else
        arguments += {"-c:a", "libmp3lame", "-b:a", "128k"};
    const QString partial = mediaFolder() + QStringLiteral("/partial-") + name;
    arguments += partial;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", ffmpeg.readAllStandardError().constData());
        return {};
    }
    QFile::rename(partial, path);
    return path;
}

// Made once with ffmpeg: a 1 Hz FLAC of noise in 65535-sample frames (about 270 KB).
QString hostileFlac()
{
    const QString path = mediaFolder() + QStringLiteral("/one-hertz.flac");
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "aevalsrc=random(0)*0.5-0.25:s=1:d=96000", "-c:a", "flac", "-frame_size", "65535", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 ? path : QString();
}

// Written byte by byte: a 16 KB WAV of 16-bit noise whose header states 1 Hz.
QString hostileWav()
{
    const QString path = mediaFolder() + QStringLiteral("/one-hertz.wav");
    QByteArray bytes;
    const auto u32 = [&](quint32 v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char *>(&v), 2); };
    const quint32 data = 16 * 1024 - 44;
    bytes.append("RIFF");
    u32(36 + data);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(1);
    u32(2);
    u16(2);
    u16(16);
    bytes.append("data");
    u32(data);
    for (quint32 i = 0; i < data / 2; ++i)
        u16(quint16((i * 2654435761u) >> 16));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

std::size_t decodeInPieces(const QString &path, int *pieces = nullptr)
{
    AudioFileReader reader(std::make_unique<FFmpegAudioDecoder>(path));
    std::size_t samples = 0;
    for (;;) {
        const AudioPieces::Piece piece = reader.next();
        samples += piece.audio.samples.size();
        if (pieces)
            ++*pieces;
        if (piece.last)
            return samples;
    }
}

void throughput(benchmark::State &state, const char *name, bool video)
{
    const QString path = media(QString::fromLatin1(name), 600, video);
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const std::size_t samples = decodeInPieces(path);
        benchmark::DoNotOptimize(samples);
        seconds += double(samples) / 16000.0;
    }
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

void BM_Decode10MinuteMp3(benchmark::State &state)
{
    throughput(state, "ten-minutes.mp3", false);
}

void BM_Decode10MinuteMp4(benchmark::State &state)
{
    throughput(state, "ten-minutes.mp4", true);
}

// Peak resident memory while a two-hour file is decoded piece by piece. Decoded whole, its
// samples alone would take 7200 s × 64000 bytes = 461 MB.
void BM_PeakMemoryTwoHourFile(benchmark::State &state)
{
    const QString path = media(QStringLiteral("two-hours.m4a"), 7200, false);
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    for (auto _ : state) {
        ProcessMemory::resetPeak();
        const long before = ProcessMemory::statusKilobytes("VmRSS");
        int pieces = 0;
        const std::size_t samples = decodeInPieces(path, &pieces);
        const long peak = ProcessMemory::statusKilobytes("VmHWM");
        state.counters["audio_hours"] = double(samples) / 16000.0 / 3600.0;
        state.counters["pieces"] = pieces;
        state.counters["peak_growth_MB"] = double(peak - before) / 1024.0;
        state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    }
}

// Peak growth of resident memory while one file is decoded piece by piece; a file that is
// refused counts what was taken before it was refused.
void peakMemory(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    for (auto _ : state) {
        ProcessMemory::resetPeak();
        const long before = ProcessMemory::statusKilobytes("VmRSS");
        std::size_t samples = 0;
        bool refused = false;
        try {
            samples = decodeInPieces(path);
        } catch (...) {
            refused = true;
        }
        const long peak = ProcessMemory::statusKilobytes("VmHWM");
        state.counters["refused"] = refused ? 1 : 0;
        state.counters["audio_seconds"] = double(samples) / 16000.0;
        state.counters["peak_growth_MB"] = double(peak - before) / 1024.0;
        state.counters["peak_rss_MB"] = double(peak) / 1024.0;
    }
}

void BM_PeakMemory10MinuteMp3(benchmark::State &state)
{
    peakMemory(state, media(QStringLiteral("ten-minutes.mp3"), 600, false));
}

void BM_PeakMemoryOneHertzWav(benchmark::State &state)
{
    peakMemory(state, hostileWav());
}

void BM_PeakMemoryOneHertzFlac(benchmark::State &state)
{
    peakMemory(state, hostileFlac());
}

} // namespace

BENCHMARK(BM_PeakMemory10MinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryOneHertzWav)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryOneHertzFlac)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Decode10MinuteMp3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode10MinuteMp4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PeakMemoryTwoHourFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
