#include "KVCache.h"

#include <algorithm>
#include <cstring>

KVCache::KVCache(int layers, int kvHeads, int headDim)
    : m_kvHeads(kvHeads), m_headDim(headDim), m_keys(layers), m_values(layers)
{
}

void KVCache::reserve(int positions)
{
    if (positions <= m_capacity)
        return;
    const int capacity = std::max(positions, m_capacity + m_capacity / 2);
    const auto grow = [&](std::vector<float> &old) {
        std::vector<float> fresh(static_cast<size_t>(m_kvHeads) * capacity * m_headDim);
        for (int h = 0; h < m_kvHeads && m_length > 0; ++h)
            std::memcpy(fresh.data() + static_cast<size_t>(h) * capacity * m_headDim,
                        old.data() + static_cast<size_t>(h) * m_capacity * m_headDim,
                        sizeof(float) * m_length * m_headDim);
        old.swap(fresh);
    };
    for (auto &keys : m_keys)
        grow(keys);
    for (auto &values : m_values)
        grow(values);
    m_capacity = capacity;
}
