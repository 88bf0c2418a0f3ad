#pragma once

#include "Kernels.h"

namespace Kernels::Internal {

// Built by the SIMD translation units; call only after the CPU check.
const Set &avx2Set();
const Set &avx512Set();

// The batched product of the sets without a fused kernel: the batch in nibble-major order,
// weights dequantized tile by tile with the set's dequantizeNibbleMajor, one single-threaded
// sgemm per tile.
void prepareBatchNibbleMajor(const float *x, int count, int cols, float *packed);
void gemmByTiles(void (*dequantize)(const QuantizedMatrix &, int, int, float *), const QuantizedMatrix &w,
                 int rowBegin, int rowEnd, const float *packed, int count, float *y, int ldy);
template <void (*Dequantize)(const QuantizedMatrix &, int, int, float *)>
void gemmByTilesOf(const QuantizedMatrix &w, int rowBegin, int rowEnd, const float *packed, int count, float *y,
                   int ldy)
{
    gemmByTiles(Dequantize, w, rowBegin, rowEnd, packed, count, y, ldy);
}

// The layout the fused kernels read: blocks of blockTokens tokens (the last one shorter), block
// b starting at b · blockTokens · cols; within a block, for each k in nibble-major order, the
// block's tokens side by side.
void prepareBatchInBlocks(const float *x, int count, int cols, float *packed, int blockTokens);

// The fused batched products (KernelsGemmAvx512.cpp, KernelsGemmAvx2.cpp).
void prepareBatchAvx512(const float *x, int count, int cols, float *packed);
void gemmAvx512(const QuantizedMatrix &w, int rowBegin, int rowEnd, const float *packed, int count, float *y,
                int ldy);
void prepareBatchAvx2(const float *x, int count, int cols, float *packed);
void gemmAvx2(const QuantizedMatrix &w, int rowBegin, int rowEnd, const float *packed, int count, float *y,
              int ldy);

} // namespace Kernels::Internal
