#pragma once

#include <functional>

// What the hotkey controller needs of the dictation session. The session ignores a start
// outside idle, a stop outside listening and a cancel while idle or inserting.
class DictationSessionControl
{
public:
    enum class Phase { idle, listening, transcribing, cleaning, inserting };
    enum class StartedBy { toggle, holdToTalk };

    virtual ~DictationSessionControl() = default;

    virtual Phase phase() const = 0;
    virtual StartedBy startedBy() const = 0;

    virtual void start(StartedBy startedBy) = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
    // The press that started a hold-to-talk dictation was let go early: it now counts as
    // started by a toggle. Changes nothing in every other case.
    virtual void holdToTalkEnded() = 0;

    // The one change callback of the session.
    virtual void setOnChange(std::function<void()> onChange) = 0;
};
