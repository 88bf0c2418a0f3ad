// The batched product y = x · Wᵀ with AVX-512, straight from the 4-bit weights: a tile of 32
// weight rows is dequantized one k-block at a time into a k-major panel (32 floats per k), and
// a register-blocked kernel multiplies it with up to 12 tokens at a time (24 accumulators,
// one broadcast input per token and k). Only these functions are compiled for AVX-512.
#include "Kernels.h"
#include "KernelsAvx512Inline.h"
#include "KernelsInternal.h"

#include <array>
#include <utility>

namespace Kernels::Internal {

namespace {

constexpr int tileRows = 32;
constexpr int blockTokens = 12;
static_assert(batchPieceTokens % blockTokens == 0, "pieces of a batch hold whole blocks");
constexpr int kBlock = 256; // a multiple of the group size; the panel is kBlock × 32 floats

// Rows r0 .. r0+rows-1 of W, columns k0 .. k0+kn-1 (whole groups) → panel[(k - k0) · 32 + row]
// in nibble-major order. Rows past the end repeat the last row, so the kernel may run all 32 lanes.
WENDLOW_AVX512 void dequantizePanel(const QuantizedMatrix &w, int r0, int rows, int k0, int kn, float *panel)
{
    const int rowBytes = w.cols / 2;
    const unsigned char *base = w.rowPacked(r0);
    const __m512i nibble = _mm512_set1_epi32(0xF);
    for (int h = 0; h < 2; ++h) {
        alignas(64) int offsets[16];
        int rowOf[16];
        for (int lane = 0; lane < 16; ++lane) {
            rowOf[lane] = std::min(16 * h + lane, rows - 1);
            offsets[lane] = rowOf[lane] * rowBytes;
        }
        const __m512i index = _mm512_load_si512(offsets);
        for (int g = k0 / 64; g < (k0 + kn) / 64; ++g) {
            alignas(64) float s[16], b[16];
            for (int lane = 0; lane < 16; ++lane) {
                s[lane] = w.scale(r0 + rowOf[lane], g);
                b[lane] = w.bias(r0 + rowOf[lane], g);
            }
            const __m512 scale = _mm512_load_ps(s);
            const __m512 bias = _mm512_load_ps(b);
            float *out = panel + static_cast<size_t>(g * 64 - k0) * tileRows + 16 * h;
            for (int j = 0; j < 8; ++j) {
                __m512i words = _mm512_i32gather_epi32(index, base + g * 32 + 4 * j, 1);
                for (int i = 0; i < 8; ++i) {
                    const __m512 q = _mm512_cvtepi32_ps(_mm512_and_si512(words, nibble));
                    _mm512_store_ps(out + (8 * i + j) * tileRows, _mm512_fmadd_ps(q, scale, bias));
                    words = _mm512_srli_epi32(words, 4);
                }
            }
        }
    }
}

// y[t · ldy + lane] (+)= Σ_k x[k · T + t] · panel[k · 32 + lane] for T tokens and 32 lanes;
// masks limit the lanes written at the end of a matrix.
template <int T>
WENDLOW_AVX512 void multiplyPanel(const float *x, const float *panel, int kn, float *y, int ldy, __mmask16 low,
                                  __mmask16 high, bool accumulate)
{
    __m512 c[T][2];
#pragma GCC unroll 12
    for (int t = 0; t < T; ++t) {
        if (accumulate) {
            c[t][0] = _mm512_maskz_loadu_ps(low, y + static_cast<size_t>(t) * ldy);
            c[t][1] = _mm512_maskz_loadu_ps(high, y + static_cast<size_t>(t) * ldy + 16);
        } else {
            c[t][0] = _mm512_setzero_ps();
            c[t][1] = _mm512_setzero_ps();
        }
    }
    for (int k = 0; k < kn; ++k) {
        const __m512 w0 = _mm512_load_ps(panel + k * tileRows);
        const __m512 w1 = _mm512_load_ps(panel + k * tileRows + 16);
#pragma GCC unroll 12
        for (int t = 0; t < T; ++t) {
            const __m512 v = _mm512_set1_ps(x[k * T + t]);
            c[t][0] = _mm512_fmadd_ps(v, w0, c[t][0]);
            c[t][1] = _mm512_fmadd_ps(v, w1, c[t][1]);
        }
    }
#pragma GCC unroll 12
    for (int t = 0; t < T; ++t) {
        _mm512_mask_storeu_ps(y + static_cast<size_t>(t) * ldy, low, c[t][0]);
        _mm512_mask_storeu_ps(y + static_cast<size_t>(t) * ldy + 16, high, c[t][1]);
    }
}

using PanelKernel = void (*)(const float *, const float *, int, float *, int, __mmask16, __mmask16, bool);

template <int... T>
constexpr auto panelKernels(std::integer_sequence<int, T...>)
{
    return std::array<PanelKernel, sizeof...(T)>{multiplyPanel<T + 1>...};
}

constexpr auto kernelFor = panelKernels(std::make_integer_sequence<int, blockTokens>());

} // namespace

void prepareBatchAvx512(const float *x, int count, int cols, void *packed)
{
    prepareBatchInBlocks(x, count, cols, packed, blockTokens);
}

WENDLOW_AVX512 void gemmAvx512(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count,
                               float *y, int ldy)
{
    alignas(64) float panel[kBlock * tileRows];
    const int K = w.cols;
    for (int r0 = rowBegin; r0 < rowEnd; r0 += tileRows) {
        const int rows = std::min(tileRows, rowEnd - r0);
        const __mmask16 low = laneMask16(rows), high = laneMask16(rows - 16);
        for (int k0 = 0; k0 < K; k0 += kBlock) {
            const int kn = std::min(kBlock, K - k0);
            dequantizePanel(w, r0, rows, k0, kn, panel);
            for (int first = 0; first < count; first += blockTokens) {
                const int T = std::min(blockTokens, count - first);
                const float *x = blockOf(packed, first, K) + static_cast<size_t>(k0) * T;
                kernelFor[T - 1](x, panel, kn, y + static_cast<size_t>(first) * ldy + r0, ldy, low, high, k0 > 0);
            }
        }
    }
}

} // namespace Kernels::Internal
