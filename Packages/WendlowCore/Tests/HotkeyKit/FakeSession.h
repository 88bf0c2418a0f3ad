#pragma once

#include "HotkeyKit/DictationSessionControl.h"

#include <QStringList>

// A dictation session that only keeps its phase by the session's acceptance rules and writes
// down what it was asked: "start toggle", "start holdToTalk", "stop", "cancel", "now toggle".
class FakeSession : public DictationSessionControl
{
public:
    Phase phase() const override { return m_phase; }
    StartedBy startedBy() const override { return m_startedBy; }
    void start(StartedBy startedBy) override;
    void stop() override;
    void cancel() override;
    void holdToTalkEnded() override;
    void setOnChange(std::function<void()> onChange) override { m_onChange = std::move(onChange); }

    void setPhase(Phase phase) { m_phase = phase; }
    // Refuses every start, as without the microphone permission.
    bool refuseStarts = false;
    QStringList calls;

private:
    Phase m_phase = Phase::idle;
    StartedBy m_startedBy = StartedBy::toggle;
    std::function<void()> m_onChange;
};
