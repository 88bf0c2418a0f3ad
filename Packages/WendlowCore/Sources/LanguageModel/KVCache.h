#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Keys and values of every layer for the tokens processed so far, in float32:
// per layer [kvHeads][capacity][headDim]. The length is the number of cached positions;
// truncating keeps the first positions, whose state depends on earlier tokens only.
//
// Room grows as positions arrive and is given back with release(); room not yet written is
// not touched, so it takes no memory until it is used.
class KVCache
{
public:
    KVCache(int layers, int kvHeads, int headDim);

    int length() const { return m_length; }
    void setLength(int length) { m_length = length; }
    int capacity() const { return m_capacity; }

    // Room for `positions`, grown by half again at least. Throws std::bad_alloc when the memory
    // is not there; the cache is then as it was.
    void reserve(int positions);
    // Gives back the room beyond `positions` (never below the length); kept as it is when the
    // smaller copy cannot be made.
    void release(int positions);

    float *key(int layer, int head, int position)
    {
        return m_keys[layer].get() + (static_cast<size_t>(head) * m_capacity + position) * m_headDim;
    }
    float *value(int layer, int head, int position)
    {
        return m_values[layer].get() + (static_cast<size_t>(head) * m_capacity + position) * m_headDim;
    }
    const float *key(int layer, int head, int position) const
    {
        return const_cast<KVCache *>(this)->key(layer, head, position);
    }
    const float *value(int layer, int head, int position) const
    {
        return const_cast<KVCache *>(this)->value(layer, head, position);
    }
    int layers() const { return static_cast<int>(m_keys.size()); }
    int kvHeads() const { return m_kvHeads; }
    int headDim() const { return m_headDim; }

private:
    using Buffer = std::unique_ptr<float[]>;
    // Copies every layer into buffers of the new capacity; allocates them all before touching
    // anything, so a failed allocation leaves the cache unchanged.
    void resize(int capacity);

    int m_kvHeads;
    int m_headDim;
    int m_length = 0;
    int m_capacity = 0;
    std::vector<Buffer> m_keys;
    std::vector<Buffer> m_values;
};
