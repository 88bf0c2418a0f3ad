#pragma once

#include "ModelManifest.h"

#include <QString>

#include <memory>
#include <vector>

// One loaded speech recogniser. recognize() takes 16 kHz mono samples (at least one) and returns
// the transcript; it throws EngineFailure when the engine fails. Each call starts from a fresh
// decoder state.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;
    virtual QString recognize(const std::vector<float> &samples) = 0;
};

// The speech-recognition engine as the transcriber sees it: build a recogniser from a model
// folder whose files have passed their checks. Throws EngineFailure.
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;
    virtual std::shared_ptr<SpeechRecognizer> load(const QString &folder, const ModelManifest &manifest,
                                                   int threads) = 0;
};
