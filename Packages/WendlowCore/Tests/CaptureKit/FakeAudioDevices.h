#pragma once

#include "CaptureKit/AudioDevices.h"

#include <string>
#include <vector>

// A sound server in memory: scripted sources, and streams that hand over the buffers scripted
// for each start at once, on the recorder's queue.
class FakeAudioDevices : public AudioDevices
{
public:
    std::vector<AudioSource> sourceList;
    std::optional<QString> defaultName = QString(); // none: the server does not answer
    // The start (0 the first) from which every stream start fails; -1 for none.
    int failingStart = -1;
    // The buffers of the first start, the second, ...; later starts deliver nothing.
    std::vector<std::vector<std::vector<float>>> buffersPerStart;
    // Every stream stop throws this, after it stopped; none when empty.
    std::string stopFailure;
    int starts = 0;
    int enginesMade = 0;

    bool answers() override { return true; }
    std::vector<AudioSource> sources() override { return sourceList; }
    std::optional<QString> defaultSourceName() override { return defaultName; }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &sourceName) override;

    static AudioSource source(quint32 index, const QString &name, bool monitor = false);
};

// Installs a fake for the life of a test function.
class FakeAudioScope
{
public:
    explicit FakeAudioScope(FakeAudioDevices &devices) { AudioDevices::setForTesting(&devices); }
    ~FakeAudioScope() { AudioDevices::setForTesting(nullptr); }
};
