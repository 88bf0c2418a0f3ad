#include "Qwen3Session.h"

#include "LanguageModelError.h"
#include "Qwen3Model.h"
#include "ThreadPool.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int matvecRowsPerTask = 64;
constexpr int gemmRowsPerTile = 64;

void rmsNorm(const float *x, const float *weight, int n, double eps, float *out)
{
    double squares = 0;
    for (int i = 0; i < n; ++i)
        squares += static_cast<double>(x[i]) * x[i];
    const float inverse = static_cast<float>(1.0 / std::sqrt(squares / n + eps));
    for (int i = 0; i < n; ++i)
        out[i] = (x[i] * inverse) * weight[i];
}

// Rotate-half RoPE: element i pairs with i + d/2.
void rope(float *x, int headDim, const double *invFrequency, int position)
{
    const int half = headDim / 2;
    for (int i = 0; i < half; ++i) {
        const double angle = position * invFrequency[i];
        const float c = static_cast<float>(std::cos(angle));
        const float s = static_cast<float>(std::sin(angle));
        const float a = x[i];
        const float b = x[i + half];
        x[i] = a * c - b * s;
        x[i + half] = b * c + a * s;
    }
}

float silu(float x)
{
    return x / (1.0f + std::exp(-x));
}

struct BlasSingleThreaded
{
    BlasSingleThreaded() { openblas_set_num_threads(1); }
};

} // namespace

Qwen3Session::Qwen3Session(const Qwen3Model &model, ThreadPool &pool, const Kernels::Set &kernels)
    : m_model(model), m_pool(pool), m_kernels(kernels),
      m_cache(model.config().layers, model.config().kvHeads, model.config().headDim)
{
    // Our own threads split the work; every matrix product inside a tile runs on one thread.
    static BlasSingleThreaded blas;
    const ModelConfig &c = model.config();
    for (int i = 0; i < c.headDim / 2; ++i)
        m_invFrequency.push_back(std::pow(c.ropeTheta, -2.0 * i / c.headDim));
}

void Qwen3Session::truncate(int length)
{
    length = std::clamp(length, 0, m_cache.length());
    m_cache.setLength(length);
    m_tokens.resize(length);
}

std::vector<float> Qwen3Session::append(const std::vector<int> &tokens, int chunkSize)
{
    const int vocab = m_model.config().vocabSize;
    std::vector<float> logits(vocab);
    if (tokens.empty())
        throw LanguageModelError(QStringLiteral("No tokens to run through the model."));
    chunkSize = std::max(1, chunkSize);
    for (size_t begin = 0; begin < tokens.size(); begin += chunkSize) {
        const int count = static_cast<int>(std::min<size_t>(chunkSize, tokens.size() - begin));
        const bool last = begin + count == tokens.size();
        forward(tokens.data() + begin, count, last ? logits.data() : nullptr, false);
    }
    return logits;
}

std::vector<float> Qwen3Session::appendAll(const std::vector<int> &tokens, int chunkSize)
{
    const size_t vocab = m_model.config().vocabSize;
    std::vector<float> logits(vocab * tokens.size());
    chunkSize = std::max(1, chunkSize);
    for (size_t begin = 0; begin < tokens.size(); begin += chunkSize) {
        const int count = static_cast<int>(std::min<size_t>(chunkSize, tokens.size() - begin));
        forward(tokens.data() + begin, count, logits.data() + begin * vocab, true);
    }
    return logits;
}

void Qwen3Session::linear(std::initializer_list<Product> products, const float *x, int count)
{
    const int K = products.begin()->w->cols;
    const int rowsPerTask = count == 1 ? matvecRowsPerTask : gemmRowsPerTile;
    // Tasks of every product in turn; each task is a fixed block of one matrix's rows, so the
    // split does not depend on the thread count.
    std::vector<Block> &blocks = m_blocks;
    blocks.clear();
    for (const Product &p : products) {
        for (int begin = 0; begin < p.w->rows; begin += rowsPerTask)
            blocks.push_back({&p, begin, std::min(p.w->rows, begin + rowsPerTask)});
    }
    if (count == 1) {
        m_prepared.resize(K);
        m_sums.resize(K / 64);
        m_kernels.prepare(x, K, m_prepared.data(), m_sums.data());
        m_pool.run(static_cast<int>(blocks.size()), [&](int t) {
            const Block &b = blocks[t];
            m_kernels.matvec(*b.product->w, m_prepared.data(), m_sums.data(), b.product->y, b.begin, b.end);
        });
        return;
    }
    // Batched: the inputs laid out once (piece by piece on the pool) for the kernel set's
    // batched product, which then runs over the same fixed row blocks.
    m_permuted.resize(static_cast<size_t>(count) * K);
    const int pieces = (count + Kernels::batchPieceTokens - 1) / Kernels::batchPieceTokens;
    m_pool.run(pieces, [&](int piece) {
        const size_t first = static_cast<size_t>(piece) * Kernels::batchPieceTokens;
        const int tokens = std::min(Kernels::batchPieceTokens, count - static_cast<int>(first));
        m_kernels.prepareBatch(x + first * K, tokens, K, m_permuted.data() + first * K);
    });
    m_pool.run(static_cast<int>(blocks.size()), [&](int t) {
        const Block &b = blocks[t];
        m_kernels.gemm(*b.product->w, b.begin, b.end, m_permuted.data(), count, b.product->y, b.product->w->rows);
    });
}

void Qwen3Session::attention(int layer, int start, int count)
{
    const ModelConfig &c = m_model.config();
    const int hd = c.headDim;
    const int group = c.heads / c.kvHeads;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(hd)));
    const int qStride = c.heads * hd;
    m_pool.run(count * c.heads, [&](int task) {
        const int t = task / c.heads;
        const int h = task % c.heads;
        const int kvHead = h / group;
        const int positions = start + t + 1; // causal: this token and every one before it
        thread_local std::vector<float> scores;
        scores.resize(positions);
        const float *q = m_q.data() + static_cast<size_t>(t) * qStride + h * hd;
        float maximum = -INFINITY;
        for (int p = 0; p < positions; ++p) {
            scores[p] = m_kernels.dot(q, m_cache.key(layer, kvHead, p), hd) * scale;
            maximum = std::max(maximum, scores[p]);
        }
        float total = 0;
        for (int p = 0; p < positions; ++p) {
            scores[p] = std::exp(scores[p] - maximum);
            total += scores[p];
        }
        float *out = m_attn.data() + static_cast<size_t>(t) * qStride + h * hd;
        std::fill(out, out + hd, 0.0f);
        const float inverse = 1.0f / total;
        for (int p = 0; p < positions; ++p)
            m_kernels.axpy(scores[p] * inverse, m_cache.value(layer, kvHead, p), out, hd);
    });
}

void Qwen3Session::headLogits(const float *x, float *logits)
{
    const ModelConfig &c = m_model.config();
    std::vector<float> normed(c.hiddenSize);
    rmsNorm(x, m_model.finalNorm().data(), c.hiddenSize, c.rmsNormEps, normed.data());
    linear({{&m_model.embedding(), logits}}, normed.data(), 1);
}

void Qwen3Session::forward(const int *tokens, int count, float *logits, bool everyToken)
{
    const ModelConfig &c = m_model.config();
    const int start = m_cache.length();
    if (static_cast<int64_t>(start) + count > c.maxPositions)
        throw LanguageModelError(QStringLiteral("The prompt is longer than the model can read."));
    for (int t = 0; t < count; ++t) {
        if (tokens[t] < 0 || tokens[t] >= c.vocabSize)
            throw LanguageModelError(QStringLiteral("A token id lies outside the vocabulary."));
    }
    const int H = c.hiddenSize;
    const int hd = c.headDim;
    const int qWidth = c.heads * hd;
    const int kvWidth = c.kvHeads * hd;
    const size_t n = count;
    m_x.resize(n * H);
    m_normed.resize(n * std::max(H, qWidth));
    m_q.resize(n * qWidth);
    m_k.resize(n * kvWidth);
    m_v.resize(n * kvWidth);
    m_attn.resize(n * qWidth);
    m_gate.resize(n * c.intermediateSize);
    m_up.resize(n * c.intermediateSize);
    m_cache.reserve(start + count);

    for (int t = 0; t < count; ++t)
        Kernels::dequantizeRow(m_model.embedding(), tokens[t], m_x.data() + t * static_cast<size_t>(H));

    for (int l = 0; l < c.layers; ++l) {
        const Qwen3Model::Layer &layer = m_model.layers()[l];
        for (int t = 0; t < count; ++t)
            rmsNorm(m_x.data() + t * size_t(H), layer.inputNorm.data(), H, c.rmsNormEps, m_normed.data() + t * size_t(H));
        linear({{&layer.q, m_q.data()}, {&layer.k, m_k.data()}, {&layer.v, m_v.data()}}, m_normed.data(), count);
        for (int t = 0; t < count; ++t) {
            for (int h = 0; h < c.heads; ++h) {
                float *q = m_q.data() + t * size_t(qWidth) + h * hd;
                rmsNorm(q, layer.qNorm.data(), hd, c.rmsNormEps, q);
                rope(q, hd, m_invFrequency.data(), start + t);
            }
            for (int h = 0; h < c.kvHeads; ++h) {
                float *k = m_cache.key(l, h, start + t);
                rmsNorm(m_k.data() + t * size_t(kvWidth) + h * hd, layer.kNorm.data(), hd, c.rmsNormEps, k);
                rope(k, hd, m_invFrequency.data(), start + t);
                std::copy_n(m_v.data() + t * size_t(kvWidth) + h * hd, hd, m_cache.value(l, h, start + t));
            }
        }
        attention(l, start, count);
        linear({{&layer.o, m_normed.data()}}, m_attn.data(), count);
        for (size_t i = 0; i < n * H; ++i)
            m_x[i] += m_normed[i];

        for (int t = 0; t < count; ++t)
            rmsNorm(m_x.data() + t * size_t(H), layer.postAttentionNorm.data(), H, c.rmsNormEps, m_normed.data() + t * size_t(H));
        linear({{&layer.gate, m_gate.data()}, {&layer.up, m_up.data()}}, m_normed.data(), count);
        for (size_t i = 0; i < n * c.intermediateSize; ++i)
            m_gate[i] = silu(m_gate[i]) * m_up[i];
        linear({{&layer.down, m_normed.data()}}, m_gate.data(), count);
        for (size_t i = 0; i < n * H; ++i)
            m_x[i] += m_normed[i];
    }
    m_cache.setLength(start + count);
    m_tokens.insert(m_tokens.end(), tokens, tokens + count);

    if (!logits)
        return;
    const size_t vocab = c.vocabSize;
    if (everyToken) {
        for (int t = 0; t < count; ++t)
            headLogits(m_x.data() + t * size_t(H), logits + t * vocab);
    } else {
        headLogits(m_x.data() + (count - 1) * size_t(H), logits);
    }
}
