#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Media files made at test time with the ffmpeg and sox tools, in a folder of the test's own.
namespace FileFixtures {

// Runs ffmpeg with the arguments, writing `name` in the folder; returns its path (empty and a
// test warning when ffmpeg failed). Inputs are lavfi sources, e.g. "sine=frequency=440:duration=1".
QString ffmpeg(const QString &folder, const QString &name, const QStringList &arguments);

// A tone of the frequency and length in one of the formats, chosen by the name's extension
// (mov, mp4 and m4v files also carry a small video track).
QString tone(const QString &folder, const QString &name, double seconds, int frequency = 440);

// A 16 kHz mono wav of exactly `samples` samples of a 440 Hz tone, made by sox.
QString exactWav(const QString &folder, const QString &name, int samples);

// A 16-bit PCM wav written byte by byte, so that any sample rate can be stated; one vector of
// samples (-1 to 1) per channel, all of the same length.
QString pcmWav(const QString &folder, const QString &name, int sampleRate,
               const std::vector<std::vector<float>> &channels);

// `count` samples of a sine of the frequency at the rate, of the amplitude.
std::vector<float> sine(int count, double frequency, int sampleRate, double amplitude = 0.5);

// A video file without any audio track.
QString silentVideo(const QString &folder, const QString &name);

// The frequency of a tone from its zero crossings.
double frequencyOf(const std::vector<float> &samples, int sampleRate = 16000);

QString writeText(const QString &folder, const QString &name, const QByteArray &contents);

// A FIFO at the path; opening it for reading would wait for a writer forever.
QString makeFifo(const QString &folder, const QString &name);

} // namespace FileFixtures
