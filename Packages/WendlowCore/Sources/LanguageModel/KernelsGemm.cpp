// The batched products' shared parts: the layouts of a prepared batch, and the product through
// OpenBLAS for the kernel sets without a fused kernel of their own.
#include "Kernels.h"
#include "KernelsInternal.h"

#include <cblas.h>

#include <algorithm>
#include <vector>

namespace Kernels::Internal {

namespace {
constexpr int rowsPerTile = 64;
}

void prepareBatchNibbleMajor(const float *x, int count, int cols, float *packed)
{
    for (int t = 0; t < count; ++t)
        toNibbleMajor(x + static_cast<size_t>(t) * cols, cols, packed + static_cast<size_t>(t) * cols);
}

void prepareBatchInBlocks(const float *x, int count, int cols, float *packed, int blockTokens)
{
    for (int first = 0; first < count; first += blockTokens) {
        const int T = std::min(blockTokens, count - first);
        float *out = packed + static_cast<size_t>(first) * cols;
        for (int k = 0; k < cols; ++k) {
            // nibble i of word j of a group, i.e. element 8·j + i, sits at position 8·i + j
            const int p = k % 64;
            const int element = k - p + 8 * (p % 8) + p / 8;
            for (int t = 0; t < T; ++t)
                out[static_cast<size_t>(k) * T + t] = x[static_cast<size_t>(first + t) * cols + element];
        }
    }
}

void gemmByTiles(void (*dequantize)(const QuantizedMatrix &, int, int, float *), const QuantizedMatrix &w,
                 int rowBegin, int rowEnd, const float *packed, int count, float *y, int ldy)
{
    thread_local std::vector<float> weights;
    const int K = w.cols;
    for (int begin = rowBegin; begin < rowEnd; begin += rowsPerTile) {
        const int rows = std::min(rowsPerTile, rowEnd - begin);
        weights.resize(static_cast<size_t>(rows) * K);
        dequantize(w, begin, begin + rows, weights.data());
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, rows, K, 1.0f, packed, K, weights.data(), K, 0.0f,
                    y + begin, ldy);
    }
}

} // namespace Kernels::Internal
