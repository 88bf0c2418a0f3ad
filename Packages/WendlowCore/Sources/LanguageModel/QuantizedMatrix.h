#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the weight layout is read as little-endian");

// A matrix W [rows, cols] in MLX affine 4-bit form, groups of 64 along each row: packed holds
// rows × cols/8 little-endian uint32 words (element k of a row is nibble k % 8 of word k / 8,
// low nibble first); scales and biases hold rows × cols/64 bfloat16 values. Element (n, k) is
// scale[n][k/64] · q + bias[n][k/64]. The pointers point into the mapped file and may be odd.
struct QuantizedMatrix
{
    static constexpr int groupSize = 64;
    static constexpr int groupBytes = groupSize / 2;

    const unsigned char *packed = nullptr;
    const unsigned char *scales = nullptr;
    const unsigned char *biases = nullptr;
    int rows = 0;
    int cols = 0;

    int groups() const { return cols / groupSize; }
    const unsigned char *rowPacked(int row) const { return packed + static_cast<size_t>(row) * (cols / 2); }
    float scale(int row, int group) const { return bf16At(scales, static_cast<size_t>(row) * groups() + group); }
    float bias(int row, int group) const { return bf16At(biases, static_cast<size_t>(row) * groups() + group); }

    static float bf16At(const unsigned char *base, size_t index)
    {
        uint16_t bits;
        std::memcpy(&bits, base + 2 * index, 2);
        return std::bit_cast<float>(static_cast<uint32_t>(bits) << 16);
    }
};
