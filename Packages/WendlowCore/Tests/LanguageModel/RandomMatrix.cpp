/*
 * Fills a 4-bit matrix with seeded pseudo-random weights and gives every group of 64 a scale and a
 * bias, so the same seed and shape repeat the same matrix.
 */
#include "RandomMatrix.h"

#include <QRandomGenerator>

#include <bit>
#include <cstdint>
#include <cstring>

RandomMatrix::RandomMatrix(int rows, int cols, quint32 seed)
{
    QRandomGenerator random(seed);
    packed.resize(size_t(rows) * cols / 2);
    for (unsigned char &b : packed)
        b = static_cast<unsigned char>(random.bounded(256));
    const size_t groups = size_t(rows) * cols / 64;
    scales.resize(2 * groups);
    biases.resize(2 * groups);
    for (size_t g = 0; g < groups; ++g) {
        const float scale = static_cast<float>(0.001 + 0.02 * random.generateDouble());
        const float bias = -7.5f * scale * static_cast<float>(0.5 + random.generateDouble());
        // The upper 16 bits of a float are a bfloat16, truncated rather than rounded: 1.0f,
        // 0x3F800000, becomes 0x3F80.
        const uint16_t s = static_cast<uint16_t>(std::bit_cast<uint32_t>(scale) >> 16);
        const uint16_t b = static_cast<uint16_t>(std::bit_cast<uint32_t>(bias) >> 16);
        std::memcpy(scales.data() + 2 * g, &s, 2);
        std::memcpy(biases.data() + 2 * g, &b, 2);
    }
    // Set last, since resizing the vectors could move the bytes these pointers refer to.
    w = {packed.data(), scales.data(), biases.data(), rows, cols};
}
