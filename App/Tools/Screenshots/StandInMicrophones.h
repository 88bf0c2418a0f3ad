#pragma once

#include "CaptureKit/AudioDevices.h"

// A sound server that answers with the given inputs and records nothing: none at all, as on a
// desktop with its laptop lid closed, or a headset of the state's own; or one that does not
// answer at all. It is installed for as long as it lives.
class StandInMicrophones : public AudioDevices
{
public:
    explicit StandInMicrophones(std::vector<AudioSource> sources = {}, bool answers = true)
        : m_sources(std::move(sources)), m_answers(answers)
    {
        AudioDevices::setForTesting(this);
    }
    ~StandInMicrophones() override { AudioDevices::setForTesting(nullptr); }
    StandInMicrophones(const StandInMicrophones &) = delete;
    StandInMicrophones &operator=(const StandInMicrophones &) = delete;

    bool answers() override { return m_answers; }
    std::vector<AudioSource> sources() override { return m_sources; }
    std::optional<QString> defaultSourceName() override
    {
        return m_sources.empty() ? std::nullopt : std::optional<QString>(m_sources.front().name);
    }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &) override { return nullptr; }

private:
    std::vector<AudioSource> m_sources;
    bool m_answers;
};
