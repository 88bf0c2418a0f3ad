#pragma once

#include <cstddef>
#include <vector>

// Keys and values of every layer for the tokens processed so far, in float32:
// per layer [kvHeads][capacity][headDim]. The length is the number of cached positions;
// truncating keeps the first positions, whose state depends on earlier tokens only.
class KVCache
{
public:
    KVCache(int layers, int kvHeads, int headDim);

    int length() const { return m_length; }
    void setLength(int length) { m_length = length; }
    void reserve(int positions);

    float *key(int layer, int head, int position)
    {
        return m_keys[layer].data() + (static_cast<size_t>(head) * m_capacity + position) * m_headDim;
    }
    float *value(int layer, int head, int position)
    {
        return m_values[layer].data() + (static_cast<size_t>(head) * m_capacity + position) * m_headDim;
    }

private:
    int m_kvHeads;
    int m_headDim;
    int m_length = 0;
    int m_capacity = 0;
    std::vector<std::vector<float>> m_keys;
    std::vector<std::vector<float>> m_values;
};
