#pragma once

#include <QtGlobal>

// What a click on the hotkey box does.
class HotkeyRecordingGate
{
public:
    enum Value : quint8 { startRecording, cancelRecording, needsAccessibility };

    static Value onClick(bool isRecording, bool tapIsRunning)
    {
        if (isRecording)
            return cancelRecording;
        return tapIsRunning ? startRecording : needsAccessibility;
    }
};
