#include "SpeechError.h"

const char *SpeechFailure::what() const noexcept
{
    switch (m_error) {
    case SpeechError::modelNotDownloaded:
        return "modelNotDownloaded";
    case SpeechError::downloadFailed:
        return "downloadFailed";
    case SpeechError::transcriptionFailed:
        break;
    }
    return "transcriptionFailed";
}
