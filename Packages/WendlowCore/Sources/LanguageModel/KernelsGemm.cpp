// The batched products' shared parts: the layouts of a prepared batch, the product through
// OpenBLAS for the kernel sets without a fused kernel of their own, the matrix-vector
// product of several tokens built from a set's own one, and the loops the integer sets run
// their kernels in.
#include "Kernels.h"
#include "KernelsIntegerLayout.h"
#include "KernelsInternal.h"
#include "KernelsPrefetch.h"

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

void gemmByPanels(const PanelKernels &kernels, unsigned char *panel, const QuantizedMatrix &w, int rowBegin,
                  int rowEnd, const void *packed, int count, float *y, int ldy)
{
    const int groups = w.groups(), tileRows = kernels.tileRows, panelGroups = kernels.panelGroups;
    const size_t tokenBytes = integerPreparedBytes(w.cols);
    for (int r0 = rowBegin; r0 < rowEnd; r0 += tileRows) {
        const int rows = std::min(tileRows, rowEnd - r0);
        // The next tile's rows are one stretch of codes, scales and biases each: a slice of
        // them is fetched with every panel of this tile.
        const int next = std::min(rowEnd, r0 + tileRows), nextEnd = std::min(rowEnd, r0 + 2 * tileRows);
        const size_t scaleBytes = static_cast<size_t>(groups) * 2;
        const int panels = (groups + panelGroups - 1) / panelGroups;
        for (int g0 = 0; g0 < groups; g0 += panelGroups) {
            const int n = std::min(panelGroups, groups - g0);
            kernels.unpack(w, r0, rows, g0, n, panel);
            if (g0 + n < groups)
                prefetchPanel(w, r0, rows, g0 + n, std::min(panelGroups, groups - g0 - n));
            else if (next < nextEnd)
                prefetchPanel(w, next, nextEnd - next, 0, std::min(panelGroups, groups));
            const int part = g0 / panelGroups;
            prefetchSlice(w.rowPacked(next), w.rowPacked(next) + (nextEnd - next) * (w.cols / 2), part, panels);
            prefetchSlice(w.scales + next * scaleBytes, w.scales + nextEnd * scaleBytes, part, panels);
            prefetchSlice(w.biases + next * scaleBytes, w.biases + nextEnd * scaleBytes, part, panels);
            for (int first = 0; first < count; first += gemmBlockTokens) {
                const int T = std::min(gemmBlockTokens, count - first);
                const unsigned char *x = static_cast<const unsigned char *>(packed) + first * tokenBytes
                    + g0 * groupBytesPerToken * T;
                kernels.multiply[T - 1](x, panel, n, y + static_cast<size_t>(first) * ldy + r0, ldy, rows, g0 > 0);
            }
        }
    }
}

void matvecTokensInRuns(const TokenRows *rows, const QuantizedMatrix &w, const void *input, int count, float *y,
                        int ldy, int rowBegin, int rowEnd)
{
    const size_t tokenBytes = integerPreparedBytes(w.cols);
    const int blockRows = std::max(4, static_cast<int>((16 << 10) / (w.cols / 2)) / 4 * 4);
    for (int begin = rowBegin; begin < rowEnd; begin += blockRows) {
        const int end = std::min(rowEnd, begin + blockRows);
        // The tokens in runs of as even a length as can be (4 as 2 and 2, not 3 and 1).
        const int runs = (count + integerTokensAtOnce - 1) / integerTokensAtOnce;
        for (int run = 0, first = 0; run < runs; ++run) {
            const unsigned char *prepared[integerTokensAtOnce];
            float *out[integerTokensAtOnce];
            const int T = count / runs + (run < count % runs ? 1 : 0);
            for (int t = 0; t < T; ++t) {
                prepared[t] = static_cast<const unsigned char *>(input) + (first + t) * tokenBytes;
                out[t] = y + static_cast<size_t>(first + t) * ldy;
            }
            rows[T - 1](w, prepared, out, begin, end);
            first += T;
        }
    }
}

} // namespace Kernels::Internal
