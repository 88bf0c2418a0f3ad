#pragma once

#include <QByteArray>
#include <QString>

// The shape of a Qwen3 dense model as config.json gives it.
// parse() accepts only what the runtime implements (Qwen3ForCausalLM, SiLU, tied embeddings,
// no attention bias, no rope scaling, MLX affine 4-bit quantization in groups of 64, also for
// every per-path override) and throws LanguageModelError on anything else.
struct ModelConfig
{
    int hiddenSize = 0;
    int layers = 0;
    int heads = 0;
    int kvHeads = 0;
    int headDim = 0;
    int intermediateSize = 0;
    int vocabSize = 0;
    int maxPositions = 0;
    double ropeTheta = 0;
    double rmsNormEps = 0;

    static ModelConfig parse(const QByteArray &configJson);
};
