/*
 * Writes generated noise to a WAV file, opened by its raw bytes so that the name need not be valid
 * UTF-8.
 */
#include "NoiseWav.h"

#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"
#include "Utils/WavFile.h"

#include <fcntl.h>
#include <unistd.h>

bool writeNoiseWav(const QByteArray &path, double seconds)
{
    std::vector<int16_t> samples;
    // The cast drops the fraction: a sample of 0.5 becomes 16383.
    for (const float sample : TinyModels::noise(seconds))
        samples.push_back(int16_t(sample * 32767));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = WavFile::writePcm16(fd, samples, 16000);
    ::close(fd);
    return written;
}
