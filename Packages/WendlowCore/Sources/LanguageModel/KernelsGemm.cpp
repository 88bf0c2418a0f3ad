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

size_t floatPreparedBytes(int cols)
{
    return roundUp64(sizeof(float) * (static_cast<size_t>(cols) + cols / 64));
}

void prepareBatchNibbleMajor(const float *x, int count, int cols, void *packed)
{
    const size_t stride = floatPreparedBytes(cols) / sizeof(float);
    for (int t = 0; t < count; ++t)
        toNibbleMajor(x + static_cast<size_t>(t) * cols, cols, static_cast<float *>(packed) + t * stride);
}

void prepareBatchInBlocks(const float *x, int count, int cols, void *packed, int blockTokens)
{
    for (int first = 0; first < count; first += blockTokens) {
        const int T = std::min(blockTokens, count - first);
        float *out = blockOf(packed, first, cols);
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
                 int rowBegin, int rowEnd, const void *packed, int count, float *y, int ldy)
{
    const int stride = static_cast<int>(floatPreparedBytes(w.cols) / sizeof(float));
    thread_local std::vector<float> weights;
    const int K = w.cols;
    for (int begin = rowBegin; begin < rowEnd; begin += rowsPerTile) {
        const int rows = std::min(rowsPerTile, rowEnd - begin);
        weights.resize(static_cast<size_t>(rows) * K);
        dequantize(w, begin, begin + rows, weights.data());
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, count, rows, K, 1.0f, static_cast<const float *>(packed), stride, weights.data(), K, 0.0f,
                    y + begin, ldy);
    }
}

} // namespace Kernels::Internal
