/*
 * Grows and shrinks the per-layer key and value buffers by copying their contents into new ones;
 * reserve() and release() decide on a capacity and resize() does the work for both. Any such
 * change moves the buffers, so pointers obtained earlier from key() or value() are then stale.
 */
#include "KVCache.h"

#include <algorithm>
#include <cstring>
#include <new>

KVCache::KVCache(int layers, int kvHeads, int headDim)
    : m_kvHeads(kvHeads), m_headDim(headDim), m_keys(layers), m_values(layers)
{
}

void KVCache::reserve(int positions)
{
    if (positions <= m_capacity)
        return;
    resize(std::max(positions, m_capacity + m_capacity / 2));
}

void KVCache::release(int positions)
{
    const int kept = std::max(positions, m_length);
    if (kept >= m_capacity)
        return;
    try {
        resize(kept);
    } catch (const std::bad_alloc &) {
        // Keeping the larger room is no loss: it was there already.
    }
}

void KVCache::resize(int capacity)
{
    const size_t elements = static_cast<size_t>(m_kvHeads) * capacity * m_headDim;
    // Plain new leaves the floats unwritten, where std::make_unique would zero them and so touch
    // all the new room.
    const auto allocate = [&] { return capacity > 0 ? Buffer(new float[elements]) : Buffer(); };
    std::vector<Buffer> keys(m_keys.size());
    std::vector<Buffer> values(m_values.size());
    for (auto &buffer : keys)
        buffer = allocate();
    for (auto &buffer : values)
        buffer = allocate();

    const int copied = std::min(m_length, capacity);
    // Capacity is the stride between heads, so each head moves on its own: from capacity 4 to 6
    // with headDim 2, head 1 goes from float 8 to float 12.
    const auto copy = [&](const Buffer &from, Buffer &to) {
        for (int h = 0; h < m_kvHeads && copied > 0; ++h)
            std::memcpy(to.get() + static_cast<size_t>(h) * capacity * m_headDim,
                        from.get() + static_cast<size_t>(h) * m_capacity * m_headDim,
                        sizeof(float) * copied * m_headDim);
    };
    for (size_t l = 0; l < m_keys.size(); ++l) {
        copy(m_keys[l], keys[l]);
        copy(m_values[l], values[l]);
    }
    m_keys.swap(keys);
    m_values.swap(values);
    m_capacity = capacity;
    m_length = copied;
}
