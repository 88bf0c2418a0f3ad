// The batched product y = x · Wᵀ with AVX2 + FMA, straight from the 4-bit weights: a tile of
// 16 weight rows is dequantized one k-block at a time into a k-major panel (16 floats per k),
// and a register-blocked kernel multiplies it with up to 6 tokens at a time (12 accumulators,
// one broadcast input per token and k). Only these functions are compiled for AVX2.
#include "Kernels.h"
#include "KernelsInternal.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <utility>

#define WENDLOW_AVX2 __attribute__((target("avx2,fma")))

namespace Kernels::Internal {

namespace {

constexpr int tileRows = 16;
constexpr int blockTokens = 6;
static_assert(batchPieceTokens % blockTokens == 0, "pieces of a batch hold whole blocks");
constexpr int kBlock = 256; // a multiple of the group size; the panel is kBlock × 16 floats

// The eight words of one group in 8 rows → words[j] holds word j of each row (lane = row).
WENDLOW_AVX2 inline void transposeGroup(const unsigned char *const *rows, int offset, __m256i words[8])
{
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[i] + offset));
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    // u[j] holds word j (low 128 bits) and word j + 4 (high 128 bits) of four rows.
    const __m256i u[8] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                          _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3),
                          _mm256_unpacklo_epi64(t4, t6), _mm256_unpackhi_epi64(t4, t6),
                          _mm256_unpacklo_epi64(t5, t7), _mm256_unpackhi_epi64(t5, t7)};
    for (int j = 0; j < 4; ++j) {
        words[j] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x20);
        words[j + 4] = _mm256_permute2x128_si256(u[j], u[j + 4], 0x31);
    }
}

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

// Lanes below `lanes` set (all ones), the rest clear.
WENDLOW_AVX2 __m256i laneMask(int lanes)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// y[t · ldy + lane] (+)= Σ_k x[k · T + t] · panel[k · 16 + lane] for T tokens and the first
// `lanes` of 16 lanes (fewer at the end of a matrix).
template <int T>
WENDLOW_AVX2 void multiplyPanel(const float *x, const float *panel, int kn, float *y, int ldy, int lanes,
                                bool accumulate)
{
    const __m256i low = laneMask(lanes), high = laneMask(lanes - 8);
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
