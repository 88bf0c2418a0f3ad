/*
 * Feeds a computed tone to the buffer callback from a thread that each engine owns. The engine
 * keeps a reference to its microphone, reads `frames` from it at start and counts `delivered` up,
 * so the microphone must outlive its engines.
 */
#include "FedMicrophone.h"

#include "CaptureKit/Recording.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr std::size_t bufferFrames = 1024;

class FedEngine : public AudioEngine
{
public:
    explicit FedEngine(FedMicrophone &microphone) : m_microphone(microphone) {}
    ~FedEngine() override { stop(); }

    bool start(Buffers buffers) override
    {
        // The old thread must be joined first: assigning to a running std::thread ends the
        // process, and the old thread could still add to `delivered` after the reset.
        stop();
        m_stopping = false;
        m_microphone.delivered = 0;
        m_thread = std::thread([this, buffers = std::move(buffers), frames = m_microphone.frames.load()] {
            deliver(buffers, frames);
        });
        return true;
    }
    void stop() override
    {
        // Set before the join, which would otherwise wait for the remaining frames.
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool isUsable() const override { return true; }

private:
    void deliver(const Buffers &buffers, std::size_t frames)
    {
        std::vector<float> buffer(bufferFrames);
        const auto begun = std::chrono::steady_clock::now();
        // At a speedUp of 500, a second of audio takes 1000000 / 500 = 2000 microseconds.
        const auto audioSecond = std::chrono::microseconds(1000000 / FedMicrophone::speedUp);
        std::size_t sent = 0;
        // Only whole buffers are sent, so 1500 frames come out as 2048.
        while (!m_stopping && sent < frames) {
            // The phase counts from the start of the stream, not of the buffer, so the wave
            // carries on from one buffer to the next.
            for (std::size_t i = 0; i < bufferFrames; ++i)
                buffer[i] = 0.25f * std::sin(float(sent + i) * 0.1f);
            buffers(buffer.data(), buffer.size());
            sent += bufferFrames;
            m_microphone.delivered += bufferFrames;
            // The pace of the stream, sped up: one second of audio every 1/speedUp s.
            if (sent % Recording::sampleRate < bufferFrames)
                std::this_thread::sleep_until(begun + audioSecond * (sent / Recording::sampleRate));
        }
    }

    FedMicrophone &m_microphone;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace

std::vector<AudioSource> FedMicrophone::sources()
{
    AudioSource input;
    input.index = 7;
    input.name = source;
    input.description = QStringLiteral("Fed stream");
    input.sampleRate = Recording::sampleRate;
    input.channels = 1;
    return {input};
}

std::unique_ptr<AudioEngine> FedMicrophone::makeEngine(const std::optional<QString> &)
{
    return std::make_unique<FedEngine>(*this);
}
