// The batched product y = x · Wᵀ with AVX2 + FMA, straight from the 4-bit weights: a tile of
// 16 weight rows is dequantized one k-block at a time into a k-major panel (16 floats per k),
// and a register-blocked kernel multiplies it with up to 6 tokens at a time (12 accumulators,
// one broadcast input per token and k). Only these functions are compiled for AVX2.
#include "Kernels.h"
#include "KernelsAvx2Inline.h"
#include "KernelsInternal.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Kernels::Internal {

namespace {

constexpr int tileRows = 16;
constexpr int blockTokens = 6;
static_assert(batchPieceTokens % blockTokens == 0, "pieces of a batch hold whole blocks");
constexpr int kBlock = 256; // a multiple of the group size; the panel is kBlock × 16 floats

// Rows r0 .. r0+rows-1 of W, columns k0 .. k0+kn-1 (whole groups) → panel[(k - k0) · 16 + row]
// in nibble-major order. Rows past the end repeat the last row, so the kernel may run all
// 16 lanes.
WENDLOW_AVX2 void dequantizePanel(const QuantizedMatrix &w, int r0, int rows, int k0, int kn, float *panel)
{
    const __m256i nibble = _mm256_set1_epi32(0xF);
    for (int h = 0; h < 2; ++h) {
        const unsigned char *rowPointers[8];
        int rowOf[8];
        for (int lane = 0; lane < 8; ++lane) {
            rowOf[lane] = r0 + std::min(8 * h + lane, rows - 1);
            rowPointers[lane] = w.rowPacked(rowOf[lane]);
        }
        for (int g = k0 / 64; g < (k0 + kn) / 64; ++g) {
            alignas(32) float s[8], b[8];
            for (int lane = 0; lane < 8; ++lane) {
                s[lane] = w.scale(rowOf[lane], g);
                b[lane] = w.bias(rowOf[lane], g);
            }
            const __m256 scale = _mm256_load_ps(s);
            const __m256 bias = _mm256_load_ps(b);
            __m256i words[8];
            transposeGroup(rowPointers, g * 32, words);
            float *out = panel + static_cast<size_t>(g * 64 - k0) * tileRows + 8 * h;
            for (int j = 0; j < 8; ++j) {
                __m256i v = words[j];
                for (int i = 0; i < 8; ++i) {
                    const __m256 q = _mm256_cvtepi32_ps(_mm256_and_si256(v, nibble));
                    _mm256_store_ps(out + (8 * i + j) * tileRows, _mm256_fmadd_ps(q, scale, bias));
                    v = _mm256_srli_epi32(v, 4);
                }
            }
        }
    }
}

// y[t · ldy + lane] (+)= Σ_k x[k · T + t] · panel[k · 16 + lane] for T tokens and the first
// `lanes` of 16 lanes (fewer at the end of a matrix).
template <int T>
WENDLOW_AVX2 void multiplyPanel(const float *x, const float *panel, int kn, float *y, int ldy, int lanes,
                                bool accumulate)
{
    const __m256i low = firstLanes(lanes), high = firstLanes(lanes - 8);
    __m256 c[T][2];
#pragma GCC unroll 6
    for (int t = 0; t < T; ++t) {
        if (accumulate) {
            c[t][0] = _mm256_maskload_ps(y + static_cast<size_t>(t) * ldy, low);
            c[t][1] = _mm256_maskload_ps(y + static_cast<size_t>(t) * ldy + 8, high);
        } else {
            c[t][0] = _mm256_setzero_ps();
            c[t][1] = _mm256_setzero_ps();
        }
    }
    for (int k = 0; k < kn; ++k) {
        const __m256 w0 = _mm256_load_ps(panel + k * tileRows);
        const __m256 w1 = _mm256_load_ps(panel + k * tileRows + 8);
#pragma GCC unroll 6
        for (int t = 0; t < T; ++t) {
            const __m256 v = _mm256_broadcast_ss(x + k * T + t);
            c[t][0] = _mm256_fmadd_ps(v, w0, c[t][0]);
            c[t][1] = _mm256_fmadd_ps(v, w1, c[t][1]);
        }
    }
#pragma GCC unroll 6
    for (int t = 0; t < T; ++t) {
        _mm256_maskstore_ps(y + static_cast<size_t>(t) * ldy, low, c[t][0]);
        _mm256_maskstore_ps(y + static_cast<size_t>(t) * ldy + 8, high, c[t][1]);
    }
}

using PanelKernel = void (*)(const float *, const float *, int, float *, int, int, bool);

template <int... T>
constexpr auto panelKernels(std::integer_sequence<int, T...>)
{
    return std::array<PanelKernel, sizeof...(T)>{multiplyPanel<T + 1>...};
}

constexpr auto kernelFor = panelKernels(std::make_integer_sequence<int, blockTokens>());

} // namespace

void prepareBatchAvx2(const float *x, int count, int cols, void *packed)
{
    prepareBatchInBlocks(x, count, cols, packed, blockTokens);
}

WENDLOW_AVX2 void gemmAvx2(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count,
                           float *y, int ldy)
{
    alignas(32) float panel[kBlock * tileRows];
    const int K = w.cols;
    for (int r0 = rowBegin; r0 < rowEnd; r0 += tileRows) {
        const int rows = std::min(tileRows, rowEnd - r0);
        for (int k0 = 0; k0 < K; k0 += kBlock) {
            const int kn = std::min(kBlock, K - k0);
            dequantizePanel(w, r0, rows, k0, kn, panel);
            for (int first = 0; first < count; first += blockTokens) {
                const int T = std::min(blockTokens, count - first);
                const float *x = blockOf(packed, first, K) + static_cast<size_t>(k0) * T;
                kernelFor[T - 1](x, panel, kn, y + static_cast<size_t>(first) * ldy + r0, ldy, rows, k0 > 0);
            }
        }
    }
}

} // namespace Kernels::Internal
