#pragma once

#include "Kernels.h"

#include <algorithm>
#include <type_traits>

namespace Kernels::Internal {

// Built by the SIMD translation units; call only after the CPU check.
const Set &avx2Set();
const Set &avx512Set();
const Set &avx512VnniSet();
const Set &avx2IntegerSet();

constexpr size_t roundUp64(size_t bytes)
{
    return (bytes + 63) / 64 * 64;
}

// The prepared form of the float sets: cols floats in the set's own order, then the sum of
// each group.
size_t floatPreparedBytes(int cols);
inline float *groupSumsOf(void *prepared, int cols)
{
    return static_cast<float *>(prepared) + cols;
}
inline const float *groupSumsOf(const void *prepared, int cols)
{
    return static_cast<const float *>(prepared) + cols;
}

// The batched product of the sets without a fused kernel: each token's inputs in nibble-major
// order (token t at t · floatPreparedBytes(cols)), weights dequantized tile by tile with the
// set's dequantizeNibbleMajor, one single-threaded sgemm per tile.
void prepareBatchNibbleMajor(const float *x, int count, int cols, void *packed);
void gemmByTiles(void (*dequantize)(const QuantizedMatrix &, int, int, float *), const QuantizedMatrix &w,
                 int rowBegin, int rowEnd, const void *packed, int count, float *y, int ldy);
template <void (*Dequantize)(const QuantizedMatrix &, int, int, float *)>
void gemmByTilesOf(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count, float *y,
                   int ldy)
{
    gemmByTiles(Dequantize, w, rowBegin, rowEnd, packed, count, y, ldy);
}

// matvecTokens of the sets without a fused one: the set's own matvec token after token over
// blocks of rows small enough to stay in the core's cache meanwhile.
void matvecTokensByBlocks(void (*matvec)(const QuantizedMatrix &, const void *, float *, int, int),
                          size_t preparedBytes, const QuantizedMatrix &w, const void *prepared, int count, float *y,
                          int ldy, int rowBegin, int rowEnd);
template <void (*Matvec)(const QuantizedMatrix &, const void *, float *, int, int), size_t (*PreparedBytes)(int)>
void matvecTokensOf(const QuantizedMatrix &w, const void *prepared, int count, float *y, int ldy, int rowBegin,
                    int rowEnd)
{
    matvecTokensByBlocks(Matvec, PreparedBytes(w.cols), w, prepared, count, y, ldy, rowBegin, rowEnd);
}

// The layout the fused float kernels read: blocks of blockTokens tokens (the last one shorter),
// the block from token t starting at t · floatPreparedBytes(cols); within a block, for each k
// in nibble-major order, the block's tokens side by side.
void prepareBatchInBlocks(const float *x, int count, int cols, void *packed, int blockTokens);
inline float *blockOf(void *packed, int first, int cols)
{
    return reinterpret_cast<float *>(static_cast<unsigned char *>(packed)
                                     + static_cast<size_t>(first) * floatPreparedBytes(cols));
}
inline const float *blockOf(const void *packed, int first, int cols)
{
    return reinterpret_cast<const float *>(static_cast<const unsigned char *>(packed)
                                           + static_cast<size_t>(first) * floatPreparedBytes(cols));
}

// Calls kernel(first, std::integral_constant<int, G>()) for runs of G <= 4 of the heads
// 0 .. group-1: the SIMD attention kernels take G as a template argument, so that each key or
// value they load serves up to four heads.
template <typename Kernel>
inline void inRunsOfFourHeads(int group, Kernel &&kernel)
{
    for (int g = 0; g < group; g += 4) {
        switch (std::min(4, group - g)) {
        case 1: kernel(g, std::integral_constant<int, 1>()); break;
        case 2: kernel(g, std::integral_constant<int, 2>()); break;
        case 3: kernel(g, std::integral_constant<int, 3>()); break;
        default: kernel(g, std::integral_constant<int, 4>()); break;
        }
    }
}

// The fused batched products (KernelsGemmAvx512.cpp, KernelsGemmAvx512Vnni.cpp, KernelsGemmAvx2.cpp,
// KernelsGemmAvx2Integer.cpp).
void prepareBatchAvx512(const float *x, int count, int cols, void *packed);
void gemmAvx512(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count, float *y,
                int ldy);
void prepareBatchVnni(const float *x, int count, int cols, void *packed);
void gemmVnni(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count, float *y, int ldy);
void prepareBatchAvx2(const float *x, int count, int cols, void *packed);
void gemmAvx2(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count, float *y,
              int ldy);
void prepareBatchAvx2Integer(const float *x, int count, int cols, void *packed);
void gemmAvx2Integer(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count, float *y,
                     int ldy);

} // namespace Kernels::Internal
