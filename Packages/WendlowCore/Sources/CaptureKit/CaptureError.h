#pragma once

// The recorder's only error: no input device, an unusable input format, or a stream that does
// not start. It carries no text; the dictation session words the notice.
enum class CaptureError
{
    noMicrophone,
};
