/*
 * Gives each SpeechError the fixed name that begins SpeechFailure's what(); transcriptionFailed is
 * also the fallback.
 */
#include "SpeechError.h"

const char *SpeechFailure::name(SpeechError error)
{
    switch (error) {
    case SpeechError::modelNotDownloaded:
        return "modelNotDownloaded";
    case SpeechError::downloadFailed:
        return "downloadFailed";
    case SpeechError::transcriptionFailed:
        break;
    }
    return "transcriptionFailed";
}
