// The batched products' shared parts: the layouts of a prepared batch, the product through
// OpenBLAS for the kernel sets without a fused kernel of their own, and the matrix-vector
// product of several tokens built from a set's own one.
#include "Kernels.h"
#include "KernelsInternal.h"

#include <cblas.h>

#include <algorithm>
#include <vector>

namespace Kernels::Internal {

namespace {
constexpr int rowsPerTile = 64;
// Codes of one block of rows that matvecTokensByBlocks runs every token over: the block is
// read from memory by the first token and from the core's cache by the others.
constexpr size_t tokenBlockBytes = 32 << 10;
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

void matvecTokensByBlocks(void (*matvec)(const QuantizedMatrix &, const void *, float *, int, int),
                          size_t preparedBytes, const QuantizedMatrix &w, const void *prepared, int count, float *y,
                          int ldy, int rowBegin, int rowEnd)
{
    const int rows = std::max<int>(4, static_cast<int>(tokenBlockBytes / (w.cols / 2)) / 4 * 4);
    for (int begin = rowBegin; begin < rowEnd; begin += rows) {
        const int end = std::min(rowEnd, begin + rows);
        for (int t = 0; t < count; ++t)
            matvec(w, static_cast<const unsigned char *>(prepared) + t * preparedBytes, y + static_cast<size_t>(t) * ldy,
                   begin, end);
    }
}

} // namespace Kernels::Internal
