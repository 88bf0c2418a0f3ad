// AVX-512 kernels (F, BW, DQ, VL). Only these functions are compiled for AVX-512; callers
// reach them through Kernels::avx512() after a CPU check.
#include "Kernels.h"
#include "KernelsAvx512Inline.h"
#include "KernelsInternal.h"

#include <cmath>

namespace Kernels {

namespace {

using namespace Internal;

// Two groups share one 512-bit register: lanes 0–7 hold the eight words of group g, lanes
// 8–15 those of group g + 1. The prepared input of such a pair is 128 floats: for nibble i,
// 16 values (group g elements 8j + i, then group g + 1's), scaled by 16^-i as in the AVX2 set
// so the kernel masks each nibble in place. A last unpaired group uses the AVX2 layout.
WENDLOW_AVX512 void prepareAvx512(const float *x, int cols, void *output)
{
    float *prepared = static_cast<float *>(output);
    float *groupSums = Internal::groupSumsOf(output, cols);
    const int groups = cols / 64;
    for (int g = 0; g < groups; ++g) {
        float sum = 0;
        for (int k = 0; k < 64; ++k)
            sum += x[g * 64 + k];
        groupSums[g] = sum;
    }
    const int pairs = groups / 2;
    for (int p = 0; p < pairs; ++p) {
        float factor = 1.0f;
        for (int i = 0; i < 8; ++i) {
            const float f = i == 7 ? 1.0f : factor;
            for (int h = 0; h < 2; ++h) {
                for (int j = 0; j < 8; ++j)
                    prepared[p * 128 + 16 * i + 8 * h + j] = x[(2 * p + h) * 64 + 8 * j + i] * f;
            }
            factor *= 1.0f / 16.0f;
        }
    }
    if (groups % 2) {
        const int g = groups - 1;
        float factor = 1.0f;
        for (int i = 0; i < 8; ++i) {
            const float f = i == 7 ? 1.0f : factor;
            for (int j = 0; j < 8; ++j)
                prepared[g * 64 + 8 * i + j] = x[g * 64 + 8 * j + i] * f;
            factor *= 1.0f / 16.0f;
        }
    }
}

WENDLOW_AVX512 inline __m256 groupDot(__m256i words, const float *x)
{
#define nibble(mask) _mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(mask)))
    __m256 d0 = _mm256_mul_ps(nibble(0xF), _mm256_loadu_ps(x));
    __m256 d1 = _mm256_mul_ps(nibble(0xF0), _mm256_loadu_ps(x + 8));
    d0 = _mm256_fmadd_ps(nibble(0xF00), _mm256_loadu_ps(x + 16), d0);
    d1 = _mm256_fmadd_ps(nibble(0xF000), _mm256_loadu_ps(x + 24), d1);
    d0 = _mm256_fmadd_ps(nibble(0xF0000), _mm256_loadu_ps(x + 32), d0);
    d1 = _mm256_fmadd_ps(nibble(0xF00000), _mm256_loadu_ps(x + 40), d1);
    d0 = _mm256_fmadd_ps(nibble(0xF000000), _mm256_loadu_ps(x + 48), d0);
    d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(words, 28)), _mm256_loadu_ps(x + 56), d1);
    return _mm256_add_ps(d0, d1);
#undef nibble
}

WENDLOW_AVX512 inline __m512 pairScale(const QuantizedMatrix &w, int r, int g)
{
    return _mm512_insertf32x8(_mm512_set1_ps(w.scale(r, g)), _mm256_set1_ps(w.scale(r, g + 1)), 1);
}

WENDLOW_AVX512 float rowTail(const QuantizedMatrix &w, int r, const float *prepared)
{
    const int g = w.groups() - 1;
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w.rowPacked(r) + g * 32));
    const __m256 v = _mm256_mul_ps(_mm256_set1_ps(w.scale(r, g)), groupDot(words, prepared + g * 64));
    const __m128 s4 = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 s2 = _mm_add_ps(s4, _mm_movehl_ps(s4, s4));
    return _mm_cvtss_f32(_mm_add_ss(s2, _mm_shuffle_ps(s2, s2, 1)));
}

#define WENDLOW_UNROLL _Pragma("GCC unroll 8")
#define WENDLOW_NIBBLE(words, mask) _mm512_cvtepi32_ps(_mm512_and_si512(words, _mm512_set1_epi32(mask)))

// Rows r .. r + R - 1 at once, so each prepared input is loaded once for R rows. While it works,
// the rows `ahead` further on are fetched into the cache (see RowBlock).
template<int R>
WENDLOW_AVX512 inline void rowBlock(const QuantizedMatrix &w, const float *prepared, const float *groupSums, float *out,
                                    int r, int ahead)
{
    const int groups = w.groups();
    const int pairs = groups / 2;
    const size_t rowBytes = static_cast<size_t>(w.cols) / 2;
    const RowBlock<R> rows = rowBlockOf<R>(w, r, ahead);
    const unsigned char *const *p = rows.codes, *const *s = rows.scales, *next = rows.next;
    __m512 acc[R];
    WENDLOW_UNROLL for (int k = 0; k < R; ++k)
        acc[k] = _mm512_setzero_ps();
    for (int q = 0; q < pairs; ++q) {
        const float *x = prepared + q * 128;
        __m512i words[R];
        __m512 d[R];
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            if (next)
                _mm_prefetch(reinterpret_cast<const char *>(next + k * rowBytes + q * 64), _MM_HINT_T0);
            words[k] = _mm512_loadu_si512(p[k] + q * 64);
        }
        __m512 xv = _mm512_loadu_ps(x);
        WENDLOW_UNROLL for (int k = 0; k < R; ++k)
            d[k] = _mm512_mul_ps(WENDLOW_NIBBLE(words[k], 0xF), xv);
        int mask = 0xF0;
        WENDLOW_UNROLL for (int i = 1; i < 7; ++i, mask <<= 4) {
            xv = _mm512_loadu_ps(x + 16 * i);
            WENDLOW_UNROLL for (int k = 0; k < R; ++k)
                d[k] = _mm512_fmadd_ps(WENDLOW_NIBBLE(words[k], mask), xv, d[k]);
        }
        xv = _mm512_loadu_ps(x + 112);
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            d[k] = _mm512_fmadd_ps(_mm512_cvtepi32_ps(_mm512_srli_epi32(words[k], 28)), xv, d[k]);
            acc[k] = _mm512_fmadd_ps(pairScales(s[k], q), d[k], acc[k]);
        }
    }
    WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
        float value = _mm512_reduce_add_ps(acc[k]) + rowBias(w, r + k, groupSums);
        if (groups % 2)
            value += rowTail(w, r + k, prepared);
        out[r + k] = value;
    }
}

WENDLOW_AVX512 void matvecAvx512(const QuantizedMatrix &w, const void *input, float *out, int rowBegin, int rowEnd)
{
    const float *prepared = static_cast<const float *>(input);
    const float *groupSums = Internal::groupSumsOf(input, w.cols);
    // Fetching the next block of rows (which may belong to the next task) keeps memory busy
    // while this block is multiplied.
    constexpr int rows = 4;
    int r = rowBegin;
    for (; r + rows <= rowEnd; r += rows)
        rowBlock<rows>(w, prepared, groupSums, out, r, r + 2 * rows <= w.rows ? rows : 0);
    for (; r < rowEnd; ++r)
        rowBlock<1>(w, prepared, groupSums, out, r, 0);
}

WENDLOW_AVX512 void dequantizeAvx512(const QuantizedMatrix &w, int rowBegin, int rowEnd, float *out)
{
    const __m512i mask = _mm512_set1_epi32(0xF);
    const int groups = w.groups();
    for (int r = rowBegin; r < rowEnd; ++r) {
        const unsigned char *packed = w.rowPacked(r);
        float *row = out + static_cast<size_t>(r - rowBegin) * w.cols;
        int g = 0;
        for (; g + 2 <= groups; g += 2) {
            const __m512 scale = pairScale(w, r, g);
            const __m512 bias = _mm512_insertf32x8(_mm512_set1_ps(w.bias(r, g)), _mm256_set1_ps(w.bias(r, g + 1)), 1);
            __m512i words = _mm512_loadu_si512(packed + g * 32);
            for (int i = 0; i < 8; ++i) {
                const __m512 v = _mm512_fmadd_ps(_mm512_cvtepi32_ps(_mm512_and_si512(words, mask)), scale, bias);
                _mm256_storeu_ps(row + g * 64 + 8 * i, _mm512_castps512_ps256(v));
                _mm256_storeu_ps(row + (g + 1) * 64 + 8 * i, _mm512_extractf32x8_ps(v, 1));
                words = _mm512_srli_epi32(words, 4);
            }
        }
        for (; g < groups; ++g) {
            const __m256 scale = _mm256_set1_ps(w.scale(r, g));
            const __m256 bias = _mm256_set1_ps(w.bias(r, g));
            __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed + g * 32));
            for (int i = 0; i < 8; ++i) {
                const __m256 q = _mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF)));
                _mm256_storeu_ps(row + g * 64 + 8 * i, _mm256_fmadd_ps(q, scale, bias));
                words = _mm256_srli_epi32(words, 4);
            }
        }
    }
}

// Cached keys and values are read from memory once per product, a stretch at a time: the
// stretch this many positions on is fetched while one is worked on, or the loads would wait
// on memory one after another.
constexpr int positionsAhead = 8;

WENDLOW_AVX512 inline void prefetchPosition(const float *rows, int position, int dim)
{
    prefetchBytes(rows + static_cast<size_t>(position) * dim, sizeof(float) * dim);
}

// Written out in full, so the sums stay in registers: a loop GCC leaves rolled keeps them on
// the stack.
template <int G>
WENDLOW_AVX512 inline void clear(__m512 (&acc)[G][4])
{
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            acc[g][j] = _mm512_setzero_ps();
}

// Up to four heads (G) and four positions (P) at a time, so each key is loaded once for all the
// heads and each query once for all the positions.
template <int G, int P>
WENDLOW_AVX512 inline void scoresAt(const float *q, const float *keys, int p, int positions, int dim, float scale,
                                    float *scores, int stride)
{
    for (int j = 0; j < P; ++j) {
        if (p + j + positionsAhead < positions)
            prefetchPosition(keys, p + j + positionsAhead, dim);
    }
    __m512 acc[G][4];
    clear(acc);
    for (int i = 0; i < dim; i += 16) {
        const __mmask16 mask = laneMask16(dim - i);
        __m512 k[P];
#pragma GCC unroll 4
        for (int j = 0; j < P; ++j)
            k[j] = _mm512_maskz_loadu_ps(mask, keys + static_cast<size_t>(p + j) * dim + i);
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            const __m512 query = _mm512_maskz_loadu_ps(mask, q + g * dim + i);
#pragma GCC unroll 4
            for (int j = 0; j < P; ++j)
                acc[g][j] = _mm512_fmadd_ps(query, k[j], acc[g][j]);
        }
    }
    const __m128 scaled = _mm_set1_ps(scale);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        alignas(16) float sums[4];
        _mm_store_ps(sums, _mm_mul_ps(sum4(acc[g][0], acc[g][1], acc[g][2], acc[g][3]), scaled));
        std::copy_n(sums, P, scores + g * static_cast<size_t>(stride) + p);
    }
}

template <int G>
WENDLOW_AVX512 void scoresOf(const float *q, const float *keys, int positions, int dim, float scale, float *scores,
                             int stride)
{
    int p = 0;
    for (; p + 4 <= positions; p += 4)
        scoresAt<G, 4>(q, keys, p, positions, dim, scale, scores, stride);
    for (; p < positions; ++p)
        scoresAt<G, 1>(q, keys, p, positions, dim, scale, scores, stride);
}

WENDLOW_AVX512 void scoresAvx512(const float *q, int group, const float *keys, int positions, int dim, float scale,
                                 float *scores, int stride)
{
    inRunsOfFourHeads(group, [&](int g, auto heads) {
        float *out = scores + g * static_cast<size_t>(stride);
        scoresOf<decltype(heads)::value>(q + g * dim, keys, positions, dim, scale, out, stride);
    });
}

// Up to four heads (G) and 64 dimensions at a time: the 16 sums stay in registers over all
// positions.
template <int G>
WENDLOW_AVX512 void weightedSumOf(const float *weights, int stride, const float *values, int positions, int dim,
                                  float *out)
{
    for (int i = 0; i < dim; i += 64) {
        __mmask16 mask[4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
            mask[c] = laneMask16(dim - i - 16 * c);
        __m512 acc[G][4];
        clear(acc);
        for (int p = 0; p < positions; ++p) {
            const float *value = values + static_cast<size_t>(p) * dim + i;
            // The first pass over the positions brings each value in whole, for the others.
            if (i == 0 && p + positionsAhead < positions)
                prefetchPosition(values, p + positionsAhead, dim);
            __m512 v[4];
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                v[c] = _mm512_maskz_loadu_ps(mask[c], value + 16 * c);
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                const __m512 w = _mm512_set1_ps(weights[g * static_cast<size_t>(stride) + p]);
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c)
                    acc[g][c] = _mm512_fmadd_ps(w, v[c], acc[g][c]);
            }
        }
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c)
                _mm512_mask_storeu_ps(out + g * dim + i + 16 * c, mask[c], acc[g][c]);
    }
}

WENDLOW_AVX512 void weightedSumAvx512(const float *weights, int stride, int group, const float *values, int positions,
                                      int dim, float *out)
{
    inRunsOfFourHeads(group, [&](int g, auto heads) {
        weightedSumOf<decltype(heads)::value>(weights + g * static_cast<size_t>(stride), stride, values, positions, dim,
                                              out + g * dim);
    });
}

// exp(x) for x in [-87.3, 88.7] (clamped there): x = n · ln 2 + r with |r| <= ln 2 / 2, e^r by
// its Taylor polynomial of degree 7 (truncation below 5e-9), times 2^n. About 2 ulp.
WENDLOW_AVX512 inline __m512 exp16(__m512 x)
{
    x = _mm512_min_ps(_mm512_max_ps(x, _mm512_set1_ps(-87.3f)), _mm512_set1_ps(88.7f));
    const __m512 n = _mm512_roundscale_ps(_mm512_mul_ps(x, _mm512_set1_ps(1.44269504f)),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(0.693359375f), x);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(-2.12194440e-4f), r);
    __m512 p = _mm512_set1_ps(1.0f / 5040);
    for (const float c : {1.0f / 720, 1.0f / 120, 1.0f / 24, 1.0f / 6, 0.5f, 1.0f, 1.0f})
        p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(c));
    return _mm512_scalef_ps(p, n);
}

WENDLOW_AVX512 void softmaxAvx512(float *row, int n)
{
    __m512 maximum = _mm512_set1_ps(-INFINITY);
    for (int p = 0; p < n; p += 16)
        maximum = _mm512_max_ps(maximum, _mm512_mask_loadu_ps(maximum, laneMask16(n - p), row + p));
    const __m512 top = _mm512_set1_ps(_mm512_reduce_max_ps(maximum));
    __m512 total = _mm512_setzero_ps();
    for (int p = 0; p < n; p += 16) {
        const __mmask16 mask = laneMask16(n - p);
        const __m512 e = exp16(_mm512_sub_ps(_mm512_maskz_loadu_ps(mask, row + p), top));
        _mm512_mask_storeu_ps(row + p, mask, e);
        total = _mm512_add_ps(total, _mm512_maskz_mov_ps(mask, e));
    }
    const __m512 inverse = _mm512_set1_ps(1.0f / _mm512_reduce_add_ps(total));
    for (int p = 0; p < n; p += 16) {
        const __mmask16 mask = laneMask16(n - p);
        _mm512_mask_storeu_ps(row + p, mask, _mm512_mul_ps(_mm512_maskz_loadu_ps(mask, row + p), inverse));
    }
}

WENDLOW_AVX512 void gatedSiluAvx512(float *gate, const float *up, int n)
{
    const __m512 one = _mm512_set1_ps(1.0f);
    for (int i = 0; i < n; i += 16) {
        const __mmask16 mask = laneMask16(n - i);
        const __m512 g = _mm512_maskz_loadu_ps(mask, gate + i);
        const __m512 silu = _mm512_div_ps(g, _mm512_add_ps(one, exp16(_mm512_sub_ps(_mm512_setzero_ps(), g))));
        _mm512_mask_storeu_ps(gate + i, mask, _mm512_mul_ps(silu, _mm512_maskz_loadu_ps(mask, up + i)));
    }
}

} // namespace

namespace Internal {
const Set &avx512Set()
{
    static const Set set{"avx512", floatPreparedBytes, prepareAvx512, matvecAvx512, dequantizeAvx512, prepareBatchAvx512, gemmAvx512,
                         matvecTokensOf<matvecAvx512, floatPreparedBytes>,
                         scoresAvx512, weightedSumAvx512, softmaxAvx512, gatedSiluAvx512};
    return set;
}
} // namespace Internal

const Set *avx512()
{
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("fma");
    return supported ? &Internal::avx512Set() : nullptr;
}

} // namespace Kernels
