#pragma once

#include "HotkeyKit/DictationSessionControl.h"

// A dictation session that takes every request and stays idle: a hotkey controller over it
// counts the hotkey as used without anything being recorded.
class IdleDictation : public DictationSessionControl
{
public:
    Phase phase() const override { return Phase::idle; }
    StartedBy startedBy() const override { return StartedBy::toggle; }
    void start(StartedBy) override {}
    void stop() override {}
    void cancel() override {}
    void holdToTalkEnded() override {}
    void setOnChange(std::function<void()>) override {}
};
