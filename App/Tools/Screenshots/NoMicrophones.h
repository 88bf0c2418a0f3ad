#pragma once

#include "AudioDevices.h"

// A sound server that answers and has no input at all, as on a desktop with its laptop lid
// closed and no microphone plugged in. It is installed for as long as it lives.
class NoMicrophones : public AudioDevices
{
public:
    NoMicrophones() { AudioDevices::setForTesting(this); }
    ~NoMicrophones() override { AudioDevices::setForTesting(nullptr); }
    NoMicrophones(const NoMicrophones &) = delete;
    NoMicrophones &operator=(const NoMicrophones &) = delete;

    bool answers() override { return true; }
    std::vector<AudioSource> sources() override { return {}; }
    std::optional<QString> defaultSourceName() override { return std::nullopt; }
    std::unique_ptr<AudioEngine> makeEngine(const std::optional<QString> &) override { return nullptr; }
};
