#pragma once

#include "Session/DictationSession.h"
#include "SpeechKit/SpeechEngine.h"

// A speech engine whose recogniser hears nothing, at once, whatever it is given: a dictation
// then ends as one without speech, and only the recording's own costs count.
class SilentSpeech : public SpeechEngine
{
public:
    std::shared_ptr<SpeechRecognizer> load(const QString &folder, const ModelManifest &manifest, int threads) override;

    // A session's parts that transcribe with it: the tiny model's files, installed in
    // `modelFolder`, stand for the model on disk.
    static DictationSession::Parts sessionParts(const QString &modelFolder);
};
