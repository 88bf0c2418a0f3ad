/*
 * Makes media files for tests, some by running ffmpeg or sox as child processes and some by
 * writing bytes straight to disk. The functions that make a file return its path, or an empty
 * string on failure, so a caller needs to check one value. tone and silentVideo build argument
 * lists for ffmpeg, which shares run with exactWav; pcmWav builds its bytes in memory and hands
 * them to writeText. sine and frequencyOf touch no file: one makes samples, the other measures the
 * pitch of samples.
 */
#include "FileFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>
#include <sys/types.h>

namespace FileFixtures {

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished also gives false when the program could not be started, so a tool that is
    // not installed ends here too, like a crash, a non-zero exit or a run of over ten minutes. The
    // merged channels put the tool's error output into the warning.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

QString ffmpeg(const QString &folder, const QString &name, const QStringList &arguments)
{
    const QString path = QDir(folder).filePath(name);
    // -nostdin keeps ffmpeg from reading the test's input, and -y lets it replace an earlier file
    // of the same name instead of asking.
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    all += arguments;
    // The output path must come last: ffmpeg applies options to the next file named, so what the
    // caller puts after its last input belongs to the output.
    all += path;
    return run(QStringLiteral("ffmpeg"), all) ? path : QString();
}

QString tone(const QString &folder, const QString &name, double seconds, int frequency)
{
    const QString extension = QFileInfo(name).suffix().toLower();
    const QString sine = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2")
                             .arg(frequency)
                             .arg(seconds);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sine};
    const bool video = extension == QLatin1String("mov") || extension == QLatin1String("mp4")
                       || extension == QLatin1String("m4v");
    // The picture goes in front as a second input and the codecs behind both inputs, since options
    // after the last -i describe the output. -shortest ends the file with the shorter of the two.
    if (video) {
        arguments = QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=64x48:rate=5:duration=%1").arg(seconds)}
                    + arguments
                    + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                  QStringLiteral("-c:a"), QStringLiteral("aac"),
                                  QStringLiteral("-shortest")};
    }
    // Two channels, so the mix down to one is part of every decode.
    arguments += {QStringLiteral("-ac"), QStringLiteral("2")};
    if (extension == QLatin1String("m4a") || extension == QLatin1String("aac"))
        arguments += {QStringLiteral("-c:a"), QStringLiteral("aac")};
    if (extension == QLatin1String("caf"))
        arguments += {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")};
    // The container is named outright here instead of being left to ffmpeg's guess from the
    // extension.
    if (extension == QLatin1String("qta"))
        arguments += {QStringLiteral("-f"), QStringLiteral("mov"), QStringLiteral("-c:a"),
                      QStringLiteral("aac")};
    if (extension == QLatin1String("m4v"))
        arguments += {QStringLiteral("-f"), QStringLiteral("mp4")};
    // An aac name has already been given its codec above; this adds the bare ADTS stream as its
    // container.
    if (extension == QLatin1String("aac"))
        arguments += {QStringLiteral("-f"), QStringLiteral("adts")};
    if (extension == QLatin1String("wav") || extension == QLatin1String("aif")
        || extension == QLatin1String("aiff")) {
        arguments += {QStringLiteral("-f"),
                      extension == QLatin1String("wav") ? QStringLiteral("wav")
                                                        : QStringLiteral("aiff")};
    }
    return ffmpeg(folder, name, arguments);
}

QString exactWav(const QString &folder, const QString &name, int samples)
{
    const QString path = QDir(folder).filePath(name);
    // The "s" after the number makes sox count samples, not seconds: 1599 becomes "1599s", which
    // is just under 0.1 s at 16 kHz.
    const bool made = run(QStringLiteral("sox"),
                          {QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-n"), QStringLiteral("-b"),
                           QStringLiteral("16"), path, QStringLiteral("synth"),
                           QStringLiteral("%1s").arg(samples), QStringLiteral("sine"),
                           QStringLiteral("440")});
    return made ? path : QString();
}

QString pcmWav(const QString &folder, const QString &name, int sampleRate,
               const std::vector<std::vector<float>> &channels)
{
    // The first channel sets the length for all; the loop below indexes every channel up to it, so
    // none may be shorter.
    const quint32 count = channels.empty() ? 0 : quint32(channels.front().size());
    const quint16 channelCount = quint16(channels.size());
    const quint32 dataBytes = count * channelCount * 2;
    QByteArray bytes;
    // Both helpers copy the value in the machine's own byte order, which is what WAV needs on a
    // little-endian machine.
    const auto u32 = [&](quint32 v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { bytes.append(reinterpret_cast<const char *>(&v), 2); };
    bytes.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. For 16000 mono samples it is 36 + 32000 = 32036.
    u32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(channelCount);
    u32(quint32(sampleRate));
    u32(quint32(sampleRate) * channelCount * 2);
    u16(quint16(channelCount * 2));
    u16(16);
    bytes.append("data");
    u32(dataBytes);
    // Samples are interleaved, one of each channel per step. Clamping comes before scaling so that
    // the result stays within -32767 to 32767 and cannot wrap in 16 bits.
    for (quint32 i = 0; i < count; ++i) {
        for (const std::vector<float> &channel : channels)
            u16(quint16(qint16(std::lround(std::clamp(channel[i], -1.0f, 1.0f) * 32767.0f))));
    }
    return writeText(folder, name, bytes);
}

std::vector<float> sine(int count, double frequency, int sampleRate, double amplitude)
{
    // A negative count gives an empty vector instead of a huge size.
    std::vector<float> samples(std::size_t(std::max(count, 0)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
    return samples;
}

QString silentVideo(const QString &folder, const QString &name)
{
    return ffmpeg(folder, name,
                  {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=64x48:rate=5:duration=1"), QStringLiteral("-c:v"),
                   QStringLiteral("mpeg4")});
}

double frequencyOf(const std::vector<float> &samples, int sampleRate)
{
    if (samples.size() < 2)
        return 0.0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as positive, so silence has no crossings and gives 0. A tone crosses twice a
        // cycle: about 880 crossings in 16000 samples at 16 kHz give 880 / 2 / 1 s = 440 Hz.
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f))
            ++crossings;
    }
    return crossings / 2.0 / (double(samples.size()) / sampleRate);
}

QString writeText(const QString &folder, const QString &name, const QByteArray &contents)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    // A short write counts as failure. Empty contents succeed, as 0 bytes written equal the size
    // 0, and leave an empty file.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return {};
    return path;
}

QString makeFifo(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    // mkfifo fails when the name is already taken, so each FIFO needs a fresh name in its folder.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
}

} // namespace FileFixtures
