#pragma once

#include "KVCache.h"
#include "Kernels.h"
#include "RowBlocks.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class Qwen3Model;
class ThreadPool;

// One running sequence of a Qwen3Model: the key/value cache and the scratch space of the
// forward pass. append() runs new tokens through the model (in chunks of up to chunkSize
// tokens, each chunk one batched pass) at positions that continue from the cache.
//
// A pass that fails (ids outside the vocabulary, positions past the model's maximum, memory)
// leaves the session as it was.
class Qwen3Session
{
public:
    static constexpr int defaultChunkSize = 128;

    Qwen3Session(const Qwen3Model &model, ThreadPool &pool, const Kernels::Set &kernels = Kernels::best());

    int length() const { return m_cache.length(); }
    // The model's maximum: appending past it fails.
    int positionLimit() const;
    const std::vector<int> &tokens() const { return m_tokens; }
    // Forgets every position from length on.
    void truncate(int length);
    // Room of the key/value cache; it grows as tokens arrive. release() gives back what lies
    // beyond `positions` (never below the length).
    void reserve(int positions) { m_cache.reserve(positions); }
    void release(int positions) { m_cache.release(positions); }
    int capacity() const { return m_cache.capacity(); }

    // Returns the logits (vocabulary size) after the last token; throws LanguageModelError on
    // ids outside the vocabulary or positions past the model's maximum.
    std::vector<float> append(const std::vector<int> &tokens, int chunkSize = defaultChunkSize);
    // The logits after every appended token, token by token ([count × vocabulary]).
    std::vector<float> appendAll(const std::vector<int> &tokens, int chunkSize = defaultChunkSize);
    // The same in one pass whose products give every token the very bits of a one-token
    // append(): the logits and the cached keys and values are exactly those of appending the
    // tokens one at a time, while the weights are read once for all of them. For checking
    // proposed tokens; truncate() then drops the positions that are not kept.
    std::vector<float> appendStepwise(const std::vector<int> &tokens);

    const KVCache &cache() const { return m_cache; }

private:
    enum class Logits { none, last, every };
    void forward(const int *tokens, int count, float *logits, Logits which);
    // Whether the pass's products run as one-token products (count 1, or appendStepwise).
    bool tokenByToken(int count) const { return count == 1 || m_stepwise; }
    struct Product
    {
        const QuantizedMatrix *w;
        float *y; // count × w->rows
    };
    const unsigned char *prepareInputs(const float *x, int count, int K);
    void multiply(const QuantizedMatrix &w, int begin, int end, const unsigned char *prepared, int count,
                  float *y) const;
    // m_blocks for the products of one run (m_segments: each product's rows whole).
    void planRows(std::initializer_list<Product> products, int count);
    void planBlocks(int count);
    // After a task has multiplied rows begin .. end - 1 of products[product].
    using RowsDone = std::function<void(int product, int begin, int end)>;
    // The blocks of m_blocks in one parallel run, then `extraTasks` tasks of `extra` in the same run.
    void multiplyBlocks(const Product *products, const unsigned char *prepared, int count, const RowsDone &done,
                        int extraTasks = 0, const std::function<void(int)> &extra = {});
    // y = x · Wᵀ for several matrices of the same input width, in one parallel run.
    void linear(std::initializer_list<Product> products, const float *x, int count);
    // m_q, m_k and m_v of layer l from m_normed; q and k normalized and rotated, k and v stored
    // in the cache; then the attention into m_attn.
    void attentionInputs(int l, int start, int count);
    void finishHead(int l, int start, int count, int product, int head);
    void gatedLinear(const QuantizedMatrix &gate, const QuantizedMatrix &up, const float *x, int count);
    void attention(int layer, int start, int count);
    // The attention of one block of attentionBlockTokens tokens (the last one shorter) for
    // `heads` query heads from firstHead of those that share one key/value head (0: all of them).
    // A query head's results do not depend on the heads beside it.
    void attend(int layer, int start, int count, int block, int kvHead, int firstHead = 0, int heads = 0);
    // The output head for count final states at x ([count × hidden]).
    void headLogits(const float *x, int count, float *logits);
    void prepareRope(int start, int count);
    // m_x += m_normed (the output of the product before) when `add`, then m_normed =
    // rmsNorm(m_x), token by token in one run.
    void normalize(const float *weight, int count, bool add);

    const Qwen3Model &m_model;
    ThreadPool &m_pool;
    const Kernels::Set &m_kernels;
    KVCache m_cache;
    std::vector<int> m_tokens;
    bool m_stepwise = false; // during appendStepwise
    std::vector<double> m_invFrequency;
    // scratch
    std::vector<RowBlocks::Segment> m_segments;
    std::vector<RowBlocks::Block> m_blocks;
    // Rows of each head of q, k and v multiplied so far in this layer.
    std::unique_ptr<std::atomic<int>[]> m_headRows;
    // Heads finished so far in this layer of each group of query heads that share a key/value
    // head, the key and value head counted too.
    std::unique_ptr<std::atomic<int>[]> m_groupHeads;
    std::vector<float> m_x, m_normed, m_q, m_k, m_v, m_attn, m_gate, m_up, m_rope;
    std::vector<float> m_prepared; // room for the kernel set's prepared inputs
};
