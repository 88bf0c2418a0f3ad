#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Reading and writing WAV files through libsndfile.
namespace WavFile {

// A sample at full scale ±1 as 16-bit PCM: rounded, clipped, NaN as 0.
int16_t pcm16(float sample);
// Writes 16-bit PCM mono samples to an open, empty file descriptor. False on any failure.
bool writePcm16(int fd, const std::vector<int16_t> &samples, int sampleRate);
// The first channel of any audio file libsndfile reads, as floats (a 16-bit value v reads as
// v / 32768), at the file's own rate; none when the file is not readable audio.
std::optional<std::vector<float>> readFirstChannel(const QString &path);

struct Sound
{
    std::vector<float> samples; // the first channel
    int sampleRate = 0;
};
// The same of a whole file held in memory (an application resource), with its rate.
std::optional<Sound> decodeFirstChannel(const QByteArray &bytes);

} // namespace WavFile
