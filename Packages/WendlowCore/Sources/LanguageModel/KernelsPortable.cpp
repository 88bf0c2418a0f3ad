/*
 * Plain C++ kernels for products with 4-bit weights and for attention arithmetic, plus the choice
 * of the kernel set to run. Inputs are first reordered within each group of 64 and followed by
 * their group sums; the matrix-vector product then reads both, so preparation must come first.
 * Dequantized tiles use that same order, so they can be multiplied with inputs reordered alike.
 * The portable set bundles these functions and is the fallback when no SIMD set is available.
 */
#include "Kernels.h"
#include "KernelsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Kernels {

// Writes the row in its natural element order, unlike dequantizePortable: byte b holds element 2b
// in its low nibble and 2b + 1 in its high one. Byte 0xA3 at b = 5 gives out[10] = 3 · scale +
// bias and out[11] = 10 · scale + bias.
void dequantizeRow(const QuantizedMatrix &w, int row, float *out)
{
    const unsigned char *packed = w.rowPacked(row);
    for (int g = 0; g < w.groups(); ++g) {
        const float scale = w.scale(row, g);
        const float bias = w.bias(row, g);
        for (int b = 0; b < QuantizedMatrix::groupBytes; ++b) {
            const unsigned byte = packed[g * QuantizedMatrix::groupBytes + b];
            out[g * 64 + 2 * b] = scale * static_cast<float>(byte & 15u) + bias;
            out[g * 64 + 2 * b + 1] = scale * static_cast<float>(byte >> 4) + bias;
        }
    }
}

// Transposes each group as an 8 × 8 square, so that nibble i of all eight words lies together:
// element 19 = 8 · 2 + 3 moves to 8 · 3 + 2 = 26. The buffers must not overlap, and elements past
// the last whole group are not written.
void toNibbleMajor(const float *x, int cols, float *out)
{
    for (int g = 0; g < cols / 64; ++g) {
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j)
                out[g * 64 + 8 * i + j] = x[g * 64 + 8 * j + i];
        }
    }
}

namespace {

void preparePortable(const float *x, int cols, void *prepared)
{
    toNibbleMajor(x, cols, static_cast<float *>(prepared));
    float *groupSums = Internal::groupSumsOf(prepared, cols);
    for (int g = 0; g < cols / 64; ++g) {
        float sum = 0;
        for (int k = 0; k < 64; ++k)
            sum += x[g * 64 + k];
        groupSums[g] = sum;
    }
}

// Since Σ (scale · q + bias) · x = scale · Σ q · x + bias · Σ x, the bias needs just one
// multiplication per group, with the prepared sum.
void matvecPortable(const QuantizedMatrix &w, const void *input, float *out, int rowBegin, int rowEnd)
{
    const float *prepared = static_cast<const float *>(input);
    const float *groupSums = Internal::groupSumsOf(input, w.cols);
    for (int r = rowBegin; r < rowEnd; ++r) {
        const unsigned char *packed = w.rowPacked(r);
        float acc = 0;
        for (int g = 0; g < w.groups(); ++g) {
            float sum = 0;
            for (int j = 0; j < 8; ++j) {
                uint32_t word;
                // Nibble i of little-endian word j is element 8j + i, which the prepared input
                // keeps at 8i + j.
                std::memcpy(&word, packed + g * 32 + 4 * j, 4);
                for (int i = 0; i < 8; ++i)
                    sum += static_cast<float>((word >> (4 * i)) & 15u) * prepared[g * 64 + 8 * i + j];
            }
            acc += w.scale(r, g) * sum + w.bias(r, g) * groupSums[g];
        }
        // Indexed by the absolute row, whereas dequantizePortable counts its output rows from
        // rowBegin.
        out[r] = acc;
    }
}

void dequantizePortable(const QuantizedMatrix &w, int rowBegin, int rowEnd, float *out)
{
    for (int r = rowBegin; r < rowEnd; ++r) {
        const unsigned char *packed = w.rowPacked(r);
        float *row = out + static_cast<size_t>(r - rowBegin) * w.cols;
        for (int g = 0; g < w.groups(); ++g) {
            const float scale = w.scale(r, g);
            const float bias = w.bias(r, g);
            for (int j = 0; j < 8; ++j) {
                uint32_t word;
                std::memcpy(&word, packed + g * 32 + 4 * j, 4);
                for (int i = 0; i < 8; ++i)
                    row[g * 64 + 8 * i + j] = scale * static_cast<float>((word >> (4 * i)) & 15u) + bias;
            }
        }
    }
}

void scoresPortable(const float *q, int group, const float *keys, int positions, int dim, float scale, float *scores,
                    int stride)
{
    for (int g = 0; g < group; ++g) {
        for (int p = 0; p < positions; ++p) {
            float sum = 0;
            for (int i = 0; i < dim; ++i)
                sum += q[g * dim + i] * keys[static_cast<size_t>(p) * dim + i];
            scores[g * static_cast<size_t>(stride) + p] = scale * sum;
        }
    }
}

void weightedSumPortable(const float *weights, int stride, int group, const float *values, int positions, int dim,
                         float *out)
{
    for (int g = 0; g < group; ++g) {
        float *o = out + g * dim;
        // Cleared first because the loop accumulates; with no positions the result is zero.
        std::fill(o, o + dim, 0.0f);
        for (int p = 0; p < positions; ++p) {
            const float w = weights[g * static_cast<size_t>(stride) + p];
            for (int i = 0; i < dim; ++i)
                o[i] += w * values[static_cast<size_t>(p) * dim + i];
        }
    }
}

void softmaxPortable(float *row, int n)
{
    // Needs n >= 1. With the maximum subtracted, the largest exponent is 0, so finite scores
    // cannot overflow: {1000, 1000} becomes {1, 1}, then {0.5, 0.5}.
    const float maximum = *std::max_element(row, row + n);
    float total = 0;
    for (int p = 0; p < n; ++p) {
        row[p] = std::exp(row[p] - maximum);
        total += row[p];
    }
    const float inverse = 1.0f / total;
    for (int p = 0; p < n; ++p)
        row[p] *= inverse;
}

void gatedSiluPortable(float *gate, const float *up, int n)
{
    for (int i = 0; i < n; ++i)
        gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

} // namespace

const Set &portable()
{
    static const Set set{"portable", Internal::floatPreparedBytes, preparePortable, matvecPortable,
                         dequantizePortable, Internal::prepareBatchNibbleMajor,
                         Internal::gemmByTilesOf<dequantizePortable>,
                         Internal::matvecTokensOf<matvecPortable, Internal::floatPreparedBytes>, scoresPortable, weightedSumPortable,
                         softmaxPortable, gatedSiluPortable};
    return set;
}

const Set &best()
{
    // Chosen once, on the first call; a null pointer from one set passes the choice to the next.
    static const Set *chosen = [] {
        if (const Set *set = avx512Vnni())
            return set;
        if (const Set *set = avx512())
            return set;
        if (const Set *set = avx2Integer())
            return set;
        if (const Set *set = avx2())
            return set;
        return &portable();
    }();
    return *chosen;
}

} // namespace Kernels
