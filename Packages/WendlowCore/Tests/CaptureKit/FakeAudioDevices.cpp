/*
 * Engines made here play a script: start() passes the buffers scripted for it to the callback
 * before it returns. The count of starts lives in the shared FakeAudioDevices, so a restart, or a
 * second engine, goes on in the script where the last start left off.
 */
#include "FakeAudioDevices.h"

#include <stdexcept>

namespace {

class FakeEngine : public AudioEngine
{
public:
    explicit FakeEngine(FakeAudioDevices &devices)
        : m_devices(devices)
    {
    }

    bool start(Buffers buffers) override
    {
        const int number = m_devices.starts++;
        // A failed start has been counted already, so it uses up its entry in buffersPerStart.
        if (m_devices.failingStart >= 0 && number >= m_devices.failingStart)
            return false;
        const std::size_t start = std::size_t(number);
        if (start < m_devices.buffersPerStart.size()) {
            for (const std::vector<float> &buffer : m_devices.buffersPerStart[start])
                buffers(buffer.data(), buffer.size());
        }
        return true;
    }
    void stop() override
    {
        if (!m_devices.stopFailure.empty())
            throw std::runtime_error(m_devices.stopFailure);
    }
    bool isUsable() const override { return true; }

private:
    FakeAudioDevices &m_devices;
};

} // namespace

std::unique_ptr<AudioEngine> FakeAudioDevices::makeEngine(const std::optional<QString> &)
{
    ++enginesMade;
    // The engine keeps a reference to this object, which must therefore outlive it.
    return std::make_unique<FakeEngine>(*this);
}

AudioSource FakeAudioDevices::source(quint32 index, const QString &name, bool monitor)
{
    AudioSource source;
    source.index = index;
    source.name = name;
    source.description = name + QStringLiteral(" description");
    source.isMonitor = monitor;
    source.sampleRate = 48000;
    source.channels = 1;
    return source;
}
