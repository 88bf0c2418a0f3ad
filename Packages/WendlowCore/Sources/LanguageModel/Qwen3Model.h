#pragma once

#include "ModelConfig.h"
#include "QuantizedMatrix.h"

#include <QString>

#include <memory>
#include <vector>

class SafetensorsFile;

// The weights of a Qwen3 dense model from an MLX 4-bit model folder: config.json and
// model.safetensors (mapped, not copied), checked tensor by tensor
// against the names, dtypes and shapes the configuration implies, and against
// model.safetensors.index.json when the folder has one. Only the small norm vectors are
// copied out as float32.
class Qwen3Model
{
public:
    struct Layer
    {
        std::vector<float> inputNorm;
        std::vector<float> postAttentionNorm;
        std::vector<float> qNorm;
        std::vector<float> kNorm;
        QuantizedMatrix q, k, v, o;
        QuantizedMatrix gate, up, down;
    };

    // Throws LanguageModelError naming the first file or tensor that is missing or wrong.
    static std::unique_ptr<Qwen3Model> load(const QString &folder);
    ~Qwen3Model();

    const ModelConfig &config() const { return m_config; }
    const QuantizedMatrix &embedding() const { return m_embedding; }
    const std::vector<Layer> &layers() const { return m_layers; }
    const std::vector<float> &finalNorm() const { return m_finalNorm; }
    // Bytes of weights a forward pass reads for one token (all layers and the output head).
    uint64_t weightBytes() const { return m_weightBytes; }

private:
    Qwen3Model();
    ModelConfig m_config;
    std::unique_ptr<SafetensorsFile> m_file;
    QuantizedMatrix m_embedding;
    std::vector<Layer> m_layers;
    std::vector<float> m_finalNorm;
    uint64_t m_weightBytes = 0;
};
