#include "Qwen3Session.h"

#include "KernelsPrefetch.h"
#include "LanguageModelError.h"
#include "Qwen3Model.h"
#include "ThreadPool.h"

#include <cblas.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// The batched kernels multiply tiles of 16 or 32 rows; their blocks are whole multiples of both.
constexpr int gemmRowsPerTile = 64;
constexpr int attentionBlockTokens = 8;
// The scores of a block run over the cached keys this many positions at a time, while the next
// stretch's keys and this stretch's values are fetched into the cache: the hardware prefetcher
// alone leaves each position's key waiting on memory, and the weighted sum that follows walks
// the values across their rows.
constexpr int scoreStretch = 4;
constexpr size_t serialPrepareInputs = 4 * 2560;

void rmsNorm(const float *x, const float *weight, int n, double eps, float *out)
{
    // Four sums side by side, so the additions do not wait on each other.
    double sums[4] = {0, 0, 0, 0};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int j = 0; j < 4; ++j)
            sums[j] += static_cast<double>(x[k + j]) * x[k + j];
    }
    for (; k < n; ++k)
        sums[0] += static_cast<double>(x[k]) * x[k];
    const double squares = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    const float inverse = static_cast<float>(1.0 / std::sqrt(squares / n + eps));
    for (int i = 0; i < n; ++i)
        out[i] = (x[i] * inverse) * weight[i];
}

// Rotate-half RoPE: element i pairs with i + d/2; cosSin holds cos and sin of each pair's angle.
void rope(float *x, int headDim, const float *cosSin)
{
    const int half = headDim / 2;
    for (int i = 0; i < half; ++i) {
        const float c = cosSin[2 * i];
        const float s = cosSin[2 * i + 1];
        const float a = x[i];
        const float b = x[i + half];
        x[i] = a * c - b * s;
        x[i + half] = b * c + a * s;
    }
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
    m_headRows = std::make_unique<std::atomic<int>[]>(c.heads + 2 * c.kvHeads);
    m_groupHeads = std::make_unique<std::atomic<int>[]>(c.kvHeads);
}

int Qwen3Session::positionLimit() const
{
    return m_model.config().maxPositions;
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
        forward(tokens.data() + begin, count, logits.data(), last ? Logits::last : Logits::none);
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
        forward(tokens.data() + begin, count, logits.data() + begin * vocab, Logits::every);
    }
    return logits;
}

std::vector<float> Qwen3Session::appendStepwise(const std::vector<int> &tokens)
{
    if (tokens.empty())
        throw LanguageModelError(QStringLiteral("No tokens to run through the model."));
    std::vector<float> logits(static_cast<size_t>(m_model.config().vocabSize) * tokens.size());
    struct Stepwise
    {
        bool &flag;
        explicit Stepwise(bool &f) : flag(f) { flag = true; }
        ~Stepwise() { flag = false; }
    } stepwise(m_stepwise);
    forward(tokens.data(), static_cast<int>(tokens.size()), logits.data(), Logits::every);
    return logits;
}

// m_blocks for the products of one run, cut by RowBlocks over m_segments; the batched kernels'
// blocks are whole tiles of theirs.
void Qwen3Session::planBlocks(int count)
{
    RowBlocks::plan(m_segments, m_pool.threads(), m_blocks, tokenByToken(count) ? 16 : gemmRowsPerTile);
}

void Qwen3Session::planRows(std::initializer_list<Product> products, int count)
{
    m_segments.clear();
    int index = 0;
    for (const Product &p : products)
        m_segments.push_back({index++, 0, p.w->rows, p.w->cols});
    planBlocks(count);
}

// The inputs in the kernel set's prepared form, once for every product that reads them; a batch
// is laid out piece by piece on the pool, the tokens of a stepwise pass one by one.
const unsigned char *Qwen3Session::prepareInputs(const float *x, int count, int K)
{
    const size_t tokenBytes = m_kernels.preparedBytes(K);
    m_prepared.resize((count * tokenBytes + sizeof(float) - 1) / sizeof(float));
    unsigned char *prepared = reinterpret_cast<unsigned char *>(m_prepared.data());
    if (count == 1) {
        m_kernels.prepare(x, K, prepared);
        return prepared;
    }
    if (m_stepwise) {
        const auto prepare = [&](int t) { m_kernels.prepare(x + static_cast<size_t>(t) * K, K, prepared + t * tokenBytes); };
        // A few thousand inputs take less than handing them to the pool would.
        if (static_cast<size_t>(count) * K <= serialPrepareInputs) {
            for (int t = 0; t < count; ++t)
                prepare(t);
        } else {
            m_pool.run(count, prepare);
        }
        return prepared;
    }
    const int pieces = (count + Kernels::batchPieceTokens - 1) / Kernels::batchPieceTokens;
    m_pool.run(pieces, [&](int piece) {
        const size_t first = static_cast<size_t>(piece) * Kernels::batchPieceTokens;
        const int tokens = std::min(Kernels::batchPieceTokens, count - static_cast<int>(first));
        m_kernels.prepareBatch(x + first * K, tokens, K, prepared + first * tokenBytes);
    });
    return prepared;
}

void Qwen3Session::multiply(const QuantizedMatrix &w, int begin, int end, const unsigned char *prepared, int count,
                            float *y) const
{
    if (count == 1)
        m_kernels.matvec(w, prepared, y, begin, end);
    else if (m_stepwise)
        m_kernels.matvecTokens(w, prepared, count, y, w.rows, begin, end);
    else
        m_kernels.gemm(w, begin, end, prepared, count, y, w.rows);
}

void Qwen3Session::linear(std::initializer_list<Product> products, const float *x, int count)
{
    planRows(products, count);
    const unsigned char *prepared = prepareInputs(x, count, products.begin()->w->cols);
    multiplyBlocks(products.begin(), prepared, count, {});
}

void Qwen3Session::multiplyBlocks(const Product *products, const unsigned char *prepared, int count,
                                  const RowsDone &done, int extraTasks, const std::function<void(int)> &extra)
{
    const int blocks = static_cast<int>(m_blocks.size());
    m_pool.run(blocks + extraTasks, [&](int t) {
        if (t >= blocks) {
            extra(t - blocks);
            return;
        }
        const RowBlocks::Block &b = m_blocks[t];
        multiply(*products[b.product].w, b.begin, b.end, prepared, count, products[b.product].y);
        if (done)
            done(b.product, b.begin, b.end);
    });
}

// One run for q, k and v: the task that multiplies the last rows of a head finishes that head
// while its rows are in the cache, so no thread waits for a separate pass over them.
//
// Passes of single tokens (and stepwise passes) also attend in that run: the rows come group
// by group (the query heads that share a key/value head, then that key and value head), and
// after the last block of rows come the attention tasks, in the same order; each waits until
// its group is finished. Every block was claimed before them by a thread that runs it without
// waiting on anything, so the wait ends, and it is short: the groups finish one after another.
void Qwen3Session::attentionInputs(int l, int start, int count)
{
    const ModelConfig &c = m_model.config();
    const Qwen3Model::Layer &layer = m_model.layers()[l];
    const int hd = c.headDim;
    const int group = c.heads / c.kvHeads;
    const int firstHead[3] = {0, c.heads, c.heads + c.kvHeads};
    for (int h = 0; h < c.heads + 2 * c.kvHeads; ++h)
        m_headRows[h].store(0, std::memory_order_relaxed);
    for (int g = 0; g < c.kvHeads; ++g)
        m_groupHeads[g].store(0, std::memory_order_relaxed);
    const RowsDone done = [&](int product, int begin, int end) {
        for (int h = begin / hd; h * hd < end; ++h) {
            const int rows = std::min(end, (h + 1) * hd) - std::max(begin, h * hd);
            // Release and acquire: whoever completes the head sees the rows the others wrote.
            if (m_headRows[firstHead[product] + h].fetch_add(rows, std::memory_order_acq_rel) + rows == hd) {
                finishHead(l, start, count, product, h);
                m_groupHeads[product == 0 ? h / group : h].fetch_add(1, std::memory_order_release);
            }
        }
    };
    const Product products[3] = {{&layer.q, m_q.data()}, {&layer.k, m_k.data()}, {&layer.v, m_v.data()}};
    const unsigned char *prepared = prepareInputs(m_normed.data(), count, layer.q.cols);
    if (!tokenByToken(count)) {
        planRows({products[0], products[1], products[2]}, count);
        multiplyBlocks(products, prepared, count, done);
        attention(l, start, count);
        return;
    }
    m_segments.clear();
    for (int g = 0; g < c.kvHeads; ++g) {
        m_segments.push_back({0, g * group * hd, (g + 1) * group * hd, layer.q.cols});
        m_segments.push_back({1, g * hd, (g + 1) * hd, layer.k.cols});
        m_segments.push_back({2, g * hd, (g + 1) * hd, layer.v.cols});
    }
    planBlocks(count);
    // With at least twice as many threads as key/value heads, the query heads of a group are
    // split among tasks, so that the last group's attention is not left to one thread; each task
    // reads the group's keys and values again, mostly from the shared cache. Never more tasks
    // than threads: the attention starts as the last rows are taken, and a task left over for a
    // second round would cost the whole run a task's time more.
    const int blocks = (count + attentionBlockTokens - 1) / attentionBlockTokens;
    const int parts = std::clamp(m_pool.threads() / c.kvHeads, 1, group);
    const int heads = (group + parts - 1) / parts;
    const int splits = (group + heads - 1) / heads;
    multiplyBlocks(products, prepared, count, done, blocks * c.kvHeads * splits, [&](int task) {
        // In the order of the groups: every task of group 0 first.
        const int kvHead = task / (blocks * splits);
        const int block = task / splits % blocks;
        const int firstHead = task % splits * heads;
        const int waitFor = group + 2;
        for (int spins = 0; m_groupHeads[kvHead].load(std::memory_order_acquire) < waitFor; ++spins) {
            if (spins < 64)
                _mm_pause();
            else
                std::this_thread::yield();
        }
        attend(l, start, count, block, kvHead, firstHead, std::min(heads, group - firstHead));
    });
}

// Product 0 is q, 1 is k, 2 is v.
void Qwen3Session::finishHead(int l, int start, int count, int product, int head)
{
    const ModelConfig &c = m_model.config();
    const Qwen3Model::Layer &layer = m_model.layers()[l];
    const int hd = c.headDim;
    const size_t qWidth = static_cast<size_t>(c.heads) * hd, kvWidth = static_cast<size_t>(c.kvHeads) * hd;
    for (int t = 0; t < count; ++t) {
        const float *cosSin = m_rope.data() + t * size_t(hd);
        if (product == 0) {
            float *q = m_q.data() + t * qWidth + head * hd;
            rmsNorm(q, layer.qNorm.data(), hd, c.rmsNormEps, q);
            rope(q, hd, cosSin);
        } else if (product == 1) {
            float *k = m_cache.key(l, head, start + t);
            rmsNorm(m_k.data() + t * kvWidth + head * hd, layer.kNorm.data(), hd, c.rmsNormEps, k);
            rope(k, hd, cosSin);
        } else {
            std::copy_n(m_v.data() + t * kvWidth + head * hd, hd, m_cache.value(l, head, start + t));
        }
    }
}

// m_gate = silu(x · Gateᵀ) · (x · Upᵀ): each task multiplies the same rows of both and combines
// them while they are in its cache.
void Qwen3Session::gatedLinear(const QuantizedMatrix &gate, const QuantizedMatrix &up, const float *x, int count)
{
    const unsigned char *prepared = prepareInputs(x, count, gate.cols);
    const size_t width = gate.rows;
    m_segments.assign({{0, 0, gate.rows, gate.cols + up.cols}});
    planBlocks(count);
    m_pool.run(static_cast<int>(m_blocks.size()), [&](int task) {
        const int begin = m_blocks[task].begin;
        const int end = m_blocks[task].end;
        multiply(gate, begin, end, prepared, count, m_gate.data());
        multiply(up, begin, end, prepared, count, m_up.data());
        for (int t = 0; t < count; ++t)
            m_kernels.gatedSilu(m_gate.data() + t * width + begin, m_up.data() + t * width + begin, end - begin);
    });
}

// One task per key/value head and block of up to attentionBlockTokens tokens: the head's
// cached keys and values are read once for the block, and each key once for all the query
// heads that share it. The block's query rows run over the positions its last token sees; the
// positions past a row's own (causal) end get the weight zero, so every row sums exactly what
// it would alone.
void Qwen3Session::attention(int layer, int start, int count)
{
    const ModelConfig &c = m_model.config();
    const int blocks = (count + attentionBlockTokens - 1) / attentionBlockTokens;
    m_pool.run(blocks * c.kvHeads, [&](int task) { attend(layer, start, count, task / c.kvHeads, task % c.kvHeads); });
}

void Qwen3Session::attend(int layer, int start, int count, int block, int kvHead, int firstHead, int heads)
{
    const ModelConfig &c = m_model.config();
    const int hd = c.headDim;
    const int group = c.heads / c.kvHeads;
    if (heads == 0)
        heads = group;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(hd)));
    const size_t qStride = static_cast<size_t>(c.heads) * hd;
    const int first = block * attentionBlockTokens;
    const int tokens = std::min(attentionBlockTokens, count - first);
    const int positions = start + first + tokens; // what the block's last token sees
    const size_t rowFloats = static_cast<size_t>(heads) * hd;
    const size_t headsAt = (static_cast<size_t>(kvHead) * group + firstHead) * hd;
    thread_local std::vector<float> queries, scores, out;
    queries.resize(tokens * rowFloats);
    scores.resize(static_cast<size_t>(tokens) * heads * positions);
    out.resize(tokens * rowFloats);
    for (int t = 0; t < tokens; ++t)
        std::copy_n(m_q.data() + (first + t) * qStride + headsAt, rowFloats, queries.data() + t * rowFloats);
    // Every position's score is its own sum, so scoring the keys a stretch at a time gives the same bits.
    const float *keys = m_cache.key(layer, kvHead, 0);
    const float *values = m_cache.value(layer, kvHead, 0);
    for (int p = 0; p < positions; p += scoreStretch) {
        const int stretch = std::min(scoreStretch, positions - p);
        const int next = std::min(scoreStretch, positions - p - stretch);
        Kernels::Internal::prefetchBytes(keys + static_cast<size_t>(p + stretch) * hd, sizeof(float) * next * hd);
        Kernels::Internal::prefetchBytes<_MM_HINT_T1>(values + static_cast<size_t>(p) * hd,
                                                      sizeof(float) * stretch * hd);
        m_kernels.scores(queries.data(), tokens * heads, keys + static_cast<size_t>(p) * hd, stretch, hd, scale,
                         scores.data() + p, positions);
    }
    for (int t = 0; t < tokens; ++t) {
        const int seen = start + first + t + 1;
        for (int g = 0; g < heads; ++g) {
            float *row = scores.data() + (static_cast<size_t>(t) * heads + g) * positions;
            m_kernels.softmax(row, seen);
            std::fill(row + seen, row + positions, 0.0f);
        }
    }
    m_kernels.weightedSum(scores.data(), positions, tokens * heads, values, positions, hd, out.data());
    for (int t = 0; t < tokens; ++t)
        std::copy_n(out.data() + t * rowFloats, rowFloats, m_attn.data() + (first + t) * qStride + headsAt);
}

// cos and sin of every rotation angle of the positions start .. start + count - 1, computed in
// double once per pass and shared by every layer and head.
void Qwen3Session::prepareRope(int start, int count)
{
    const int half = static_cast<int>(m_invFrequency.size());
    m_rope.resize(static_cast<size_t>(count) * 2 * half);
    for (int t = 0; t < count; ++t) {
        for (int i = 0; i < half; ++i) {
            const double angle = static_cast<double>(start + t) * m_invFrequency[i];
            m_rope[(t * size_t(half) + i) * 2] = static_cast<float>(std::cos(angle));
            m_rope[(t * size_t(half) + i) * 2 + 1] = static_cast<float>(std::sin(angle));
        }
    }
}

void Qwen3Session::normalize(const float *weight, int count, bool add)
{
    const ModelConfig &c = m_model.config();
    const size_t H = c.hiddenSize;
    m_pool.run(count, [&](int t) {
        float *x = m_x.data() + t * H;
        float *normed = m_normed.data() + t * H;
        if (add) {
            for (size_t i = 0; i < H; ++i)
                x[i] += normed[i];
        }
        rmsNorm(x, weight, int(H), c.rmsNormEps, normed);
    });
}

void Qwen3Session::headLogits(const float *x, int count, float *logits)
{
    const ModelConfig &c = m_model.config();
    const size_t H = c.hiddenSize;
    for (int t = 0; t < count; ++t)
        rmsNorm(x + t * H, m_model.finalNorm().data(), int(H), c.rmsNormEps, m_normed.data() + t * H);
    linear({{&m_model.embedding(), logits}}, m_normed.data(), count);
}

void Qwen3Session::forward(const int *tokens, int count, float *logits, Logits which)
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
    if (m_tokens.capacity() < m_tokens.size() + count) // so that taking the tokens cannot fail
        m_tokens.reserve(std::max(m_tokens.size() + count, 2 * m_tokens.capacity()));
    prepareRope(start, count);

    for (int t = 0; t < count; ++t)
        Kernels::dequantizeRow(m_model.embedding(), tokens[t], m_x.data() + t * static_cast<size_t>(H));

    for (int l = 0; l < c.layers; ++l) {
        const Qwen3Model::Layer &layer = m_model.layers()[l];
        // Each residual is added as the next norm reads it.
        normalize(layer.inputNorm.data(), count, l > 0);
        attentionInputs(l, start, count);
        linear({{&layer.o, m_normed.data()}}, m_attn.data(), count);

        normalize(layer.postAttentionNorm.data(), count, true);
        gatedLinear(layer.gate, layer.up, m_normed.data(), count);
        linear({{&layer.down, m_normed.data()}}, m_gate.data(), count);
    }
    for (size_t i = 0; i < n * H; ++i)
        m_x[i] += m_normed[i];
    const size_t vocab = c.vocabSize;
    if (which == Logits::last) {
        headLogits(m_x.data() + (count - 1) * size_t(H), 1, logits);
    } else if (which == Logits::every && m_stepwise) {
        headLogits(m_x.data(), count, logits);
    } else if (which == Logits::every) {
        for (int t = 0; t < count; ++t)
            headLogits(m_x.data() + t * size_t(H), 1, logits + t * vocab);
    }
    // Only now do the new positions count.
    m_cache.setLength(start + count);
    m_tokens.insert(m_tokens.end(), tokens, tokens + count);
}
