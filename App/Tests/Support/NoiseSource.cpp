/*
 * Feeds random noise into a pipe source that the sound server loads. start() loads the module,
 * opens the pipe and starts a thread in feed(), which writes a 50 ms chunk at a time until m_stop
 * is set. m_stop and m_samplesFed are used from both threads and are therefore atomic. m_module
 * keeps what pactl answered, which the destructor needs to unload the source.
 */
#include "NoiseSource.h"

#include "Pactl.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <vector>

NoiseSource::NoiseSource()
    : m_name(QStringLiteral("wendlow_noise_%1").arg(QCoreApplication::applicationPid()))
{
}

NoiseSource::~NoiseSource()
{
    // The writer is stopped and joined before the module goes, because writing to a pipe that has
    // lost its reader raises SIGPIPE.
    m_stop = true;
    if (m_writer.joinable())
        m_writer.join();
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

bool NoiseSource::start()
{
    const QString fifo = m_dir.filePath(QStringLiteral("noise"));
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-pipe-source"),
                      QStringLiteral("source_name=") + m_name, QStringLiteral("file=") + fifo,
                      QStringLiteral("format=float32le"), QStringLiteral("rate=16000"),
                      QStringLiteral("channels=1"),
                      QStringLiteral("source_properties=device.description=Noise")});
    if (m_module.isEmpty())
        return false;
    // The server made the pipe and reads it; opening it for writing does not block.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when nobody reads the pipe. The module stays loaded
    // then, until the destructor unloads it.
    if (fd < 0)
        return false;
    m_writer = std::thread([this, fd] { feed(fd); });
    return true;
}

void NoiseSource::feed(int fd)
{
    // The fixed seed gives the same noise on each run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> chunk(800); // 50 ms
    // The pipe source takes whatever is written at once, so the writer keeps real time itself.
    auto next = std::chrono::steady_clock::now();
    while (!m_stop) {
        // The deadline moves on by a fixed step, not from the present time, so a late chunk does
        // not delay those after it.
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        for (float &sample : chunk)
            sample = uniform(random);
        const char *bytes = reinterpret_cast<const char *>(chunk.data());
        std::size_t left = chunk.size() * sizeof(float);
        while (left > 0 && !m_stop) {
            pollfd ready{fd, POLLOUT, 0};
            // The timeout leads back to the loop's condition, so a full pipe cannot keep the
            // thread from seeing m_stop.
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            const ssize_t written = ::write(fd, bytes, left);
            if (written > 0) {
                bytes += written;
                left -= std::size_t(written);
            }
        }
        // A chunk cut short by m_stop is not counted.
        if (left == 0)
            m_samplesFed += qint64(chunk.size());
    }
    ::close(fd);
}
