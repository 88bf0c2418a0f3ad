#pragma once

#include "SpeechEngine.h"

// The speech engine on the sherpa-onnx 1.13.8 C API: NeMo TDT transducers (encoder, decoder,
// joiner and tokens.txt), greedy search, 128 features at 16 kHz on the CPU.
class SherpaOnnxEngine : public SpeechEngine
{
public:
    static constexpr auto requiredVersion = "1.13.8";

    // Refuses (EngineFailure) a library that is not 1.13.8, a folder without the four files,
    // and every failure of the library itself.
    std::shared_ptr<SpeechRecognizer> load(const QString &folder, const ModelManifest &manifest,
                                           int threads) override;

    static QString libraryVersion();
    static bool isSupportedLibrary();
    // The machine's physical cores, at most 8 (the library's own default is one thread).
    static int defaultThreadCount();
};
