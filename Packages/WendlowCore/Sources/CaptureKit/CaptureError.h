#pragma once

// The recorder's errors: no input device, an unusable input format, or a stream that does not
// start; or the sound server does not answer (stopped, or frozen), so no device can be asked
// for. They carry no text; the dictation session words the notice.
enum class CaptureError
{
    noMicrophone,
    soundServerDown,
};
