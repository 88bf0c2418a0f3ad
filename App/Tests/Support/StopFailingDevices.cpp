/*
 * Wraps each engine of the real sound server in one that can withhold its samples or throw from
 * stop(). The devices object and its engines share one set of atomic switches, so a switch set by
 * the test also reaches streams that are already running.
 */
#include "StopFailingDevices.h"

#include <stdexcept>

namespace {

class StopFailingEngine : public AudioEngine
{
public:
    StopFailingEngine(std::unique_ptr<AudioEngine> engine, std::shared_ptr<StopFailingDevices::Switches> switches)
        : m_engine(std::move(engine)), m_switches(std::move(switches))
    {
    }

    bool start(Buffers buffers) override
    {
        // The callback holds the switches and not the wrapper, and looks at them for each buffer,
        // so silence can begin and end within one stream.
        return m_engine->start([switches = m_switches, buffers = std::move(buffers)](const float *samples,
                                                                                     std::size_t count) {
            if (!switches->silent.load())
                buffers(samples, count);
        });
    }

    void stop() override
    {
        m_engine->stop();
        // The exchange reads and clears the flag in one step, so of two streams stopping together
        // only one fails.
        if (m_switches->failNextStop.exchange(false))
            throw std::runtime_error(StopFailingDevices::cause);
    }

    bool isUsable() const override { return m_engine->isUsable(); }

private:
    std::unique_ptr<AudioEngine> m_engine;
    std::shared_ptr<StopFailingDevices::Switches> m_switches;
};

} // namespace

StopFailingDevices::StopFailingDevices()
{
    AudioDevices::setForTesting(this);
}

StopFailingDevices::~StopFailingDevices()
{
    AudioDevices::setForTesting(nullptr);
}

std::unique_ptr<AudioEngine> StopFailingDevices::makeEngine(const std::optional<QString> &sourceName)
{
    std::unique_ptr<AudioEngine> engine = m_server.makeEngine(sourceName);
    // A missing engine is passed on as missing, since the wrapper calls its engine without
    // checking for null.
    if (!engine)
        return nullptr;
    return std::make_unique<StopFailingEngine>(std::move(engine), m_switches);
}
