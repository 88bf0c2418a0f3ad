// The integer kernel set: AVX-512 with VNNI. Products multiply the 4-bit codes with inputs
// rounded to 16-bit integers and apply each group's scales once:
// Σ w·x = scale_w · scale_x · Σ q·n + bias · Σ x. The matrix-vector product takes each input's
// high and low byte apart (vpdpbusd: four code-byte products summed per 32-bit lane, codes
// unsigned, inputs signed). Only these functions are compiled for VNNI; callers reach them
// through Kernels::avx512Vnni().
#include "Kernels.h"
#include "KernelsAvx512Vnni.h"
#include "KernelsInternal.h"

namespace Kernels {

namespace {

using namespace Internal;

// Elements 0, 2, .. 30 (or 1, 3, .. 31) of a and b side by side, split into signed high and low
// bytes: 16 bytes each.
WENDLOW_AVX512_VNNI inline void storeHalves(__m512i a, __m512i b, __m512i index, unsigned char *high, unsigned char *low)
{
    const __m512i n = _mm512_permutex2var_epi32(a, index, b);
    const __m512i lowBytes = _mm512_srai_epi32(_mm512_slli_epi32(n, 24), 24);
    const __m512i highBytes = _mm512_srai_epi32(_mm512_sub_epi32(n, lowBytes), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(high), _mm512_cvtepi32_epi8(highBytes));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(low), _mm512_cvtepi32_epi8(lowBytes));
}

WENDLOW_AVX512_VNNI void prepareVnni(const float *x, int cols, void *output)
{
    unsigned char *out = static_cast<unsigned char *>(output);
    const int groups = cols / 64;
    const int pairs = (groups + 1) / 2;
    float *sums = reinterpret_cast<float *>(out + pairs * pairBytes);
    const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
    for (int p = 0; p < pairs; ++p) {
        unsigned char *pair = out + p * pairBytes;
        float *scales = reinterpret_cast<float *>(pair + 256);
        for (int h = 0; h < 2; ++h) {
            const int g = 2 * p + h;
            if (g >= groups) {
                for (int plane = 0; plane < 4; ++plane)
                    std::memset(pair + 64 * plane + 32 * h, 0, 32);
                _mm256_storeu_ps(scales + 8 * h, _mm256_setzero_ps());
                continue;
            }
            const RoundedGroup rounded = roundGroup(x + g * 64);
            const __m512i *v = rounded.values;
            for (int half = 0; half < 2; ++half) {
                unsigned char *at = pair + 32 * h + 16 * half;
                storeHalves(v[2 * half], v[2 * half + 1], evens, at, at + 64);
                storeHalves(v[2 * half], v[2 * half + 1], odds, at + 128, at + 192);
            }
            _mm256_storeu_ps(scales + 8 * h, _mm256_set1_ps(rounded.scale));
            sums[g] = rounded.sum;
        }
    }
}

#define WENDLOW_UNROLL _Pragma("GCC unroll 8")

// Σ over one pair of groups of the codes (64 bytes, two nibbles each) times the pair's
// inputs (the four planes of the prepared pair), as 16 integer lanes (lanes 0–7 the first
// group's).
struct PairInputs
{
    __m512i evenHigh, evenLow, oddHigh, oddLow;
    __m512 scale;
};

WENDLOW_AVX512_VNNI inline PairInputs pairInputs(const unsigned char *x)
{
    return {_mm512_loadu_si512(x), _mm512_loadu_si512(x + 64), _mm512_loadu_si512(x + 128),
            _mm512_loadu_si512(x + 192), _mm512_loadu_ps(x + 256)};
}

// A pair's codes taken apart once for every token that multiplies them.
struct PairCodes
{
    __m512i even, odd;
};

WENDLOW_AVX512_VNNI inline PairCodes pairCodes(__m512i codes)
{
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    return {_mm512_and_si512(codes, nibble), _mm512_and_si512(_mm512_srli_epi16(codes, 4), nibble)};
}

WENDLOW_AVX512_VNNI inline __m512i pairDot(const PairCodes &codes, const PairInputs &x)
{
    // 256 · Σ q · high + Σ q · low
    __m512i sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), codes.even, x.evenHigh);
    sum = _mm512_slli_epi32(_mm512_dpbusd_epi32(sum, codes.odd, x.oddHigh), 8);
    sum = _mm512_dpbusd_epi32(sum, codes.even, x.evenLow);
    return _mm512_dpbusd_epi32(sum, codes.odd, x.oddLow);
}

// Rows r .. r + R - 1 for tokens 0 .. T - 1 at once (token t's prepared inputs at prepared[t],
// its products into out[t]), so each prepared input is loaded once for R rows and each code
// once for T tokens. Every token's sums run in the same order whatever T is: one token alone
// gets the same bits as among others. While it works, the rows `ahead` further on are fetched
// into the cache (see RowBlock).
template <int R, int T>
WENDLOW_AVX512_VNNI inline void rowBlock(const QuantizedMatrix &w, const unsigned char *const *prepared,
                                         float *const *out, int r, int ahead)
{
    const int groups = w.groups();
    const int pairs = groups / 2;
    const size_t rowBytes = static_cast<size_t>(w.cols) / 2;
    const RowBlock<R> rows = rowBlockOf<R>(w, r, ahead);
    const unsigned char *const *p = rows.codes, *const *s = rows.scales, *next = rows.next;
    __m512 acc[T][R];
    WENDLOW_UNROLL for (int t = 0; t < T; ++t)
        WENDLOW_UNROLL for (int k = 0; k < R; ++k)
            acc[t][k] = _mm512_setzero_ps();
    for (int q = 0; q < pairs; ++q) {
        if constexpr (T == 1) {
            // Row after row, each code used as it arrives (the decoding of one token).
            const PairInputs x = pairInputs(prepared[0] + q * pairBytes);
            WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
                if (next)
                    _mm_prefetch(reinterpret_cast<const char *>(next + k * rowBytes + q * 64), _MM_HINT_T0);
                const __m512 dot = _mm512_cvtepi32_ps(pairDot(pairCodes(_mm512_loadu_si512(p[k] + q * 64)), x));
                acc[0][k] = _mm512_fmadd_ps(dot, _mm512_mul_ps(pairScales(s[k], q), x.scale), acc[0][k]);
            }
            continue;
        }
        PairCodes codes[R];
        __m512 scales[R];
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            if (next)
                _mm_prefetch(reinterpret_cast<const char *>(next + k * rowBytes + q * 64), _MM_HINT_T0);
            codes[k] = pairCodes(_mm512_loadu_si512(p[k] + q * 64));
            scales[k] = pairScales(s[k], q);
        }
        WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
            const PairInputs x = pairInputs(prepared[t] + q * pairBytes);
            WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
                const __m512 dot = _mm512_cvtepi32_ps(pairDot(codes[k], x));
                acc[t][k] = _mm512_fmadd_ps(dot, _mm512_mul_ps(scales[k], x.scale), acc[t][k]);
            }
        }
    }
    if (groups % 2) {
        // The last group alone: its 32 code bytes, its scale in lanes 0–7.
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            const PairCodes codes = pairCodes(_mm512_maskz_loadu_epi8(0xFFFFFFFFull, p[k] + pairs * 64));
            const __m512 scale = _mm512_maskz_mov_ps(0x00FF, _mm512_set1_ps(w.scale(r + k, groups - 1)));
            WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
                const PairInputs x = pairInputs(prepared[t] + pairs * pairBytes);
                const __m512 dot = _mm512_cvtepi32_ps(pairDot(codes, x));
                acc[t][k] = _mm512_fmadd_ps(dot, _mm512_mul_ps(scale, x.scale), acc[t][k]);
            }
        }
    }
    // The bias terms join the lanes before the one reduction of each row; the group sums are
    // loaded once for all R rows.
    const unsigned char *biases = w.biases + static_cast<size_t>(r) * groups * 2;
    const size_t sumsAt = (groups + 1) / 2 * pairBytes;
    for (int c = 0; c < groups; c += 16) {
        const int count = std::min(16, groups - c);
        WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
            const float *sums = reinterpret_cast<const float *>(prepared[t] + sumsAt);
            const __m512 groupSums = _mm512_maskz_loadu_ps(laneMask16(count), sums + c);
            WENDLOW_UNROLL for (int k = 0; k < R; ++k)
                acc[t][k] = _mm512_fmadd_ps(bf16x16(biases + (static_cast<size_t>(k) * groups + c) * 2, count),
                                            groupSums, acc[t][k]);
        }
    }
    WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
        if constexpr (R == 4) {
            _mm_storeu_ps(out[t] + r, sum4(acc[t][0], acc[t][1], acc[t][2], acc[t][3]));
        } else {
            WENDLOW_UNROLL for (int k = 0; k < R; ++k)
                out[t][r + k] = _mm_cvtss_f32(sum4(acc[t][k], acc[t][k], acc[t][k], acc[t][k]));
        }
    }
}

// Rows rowBegin .. rowEnd - 1 for T tokens. Fetching the next block of rows (which may belong
// to the next task) keeps memory busy while this block is multiplied.
template <int T>
WENDLOW_AVX512_VNNI void rowsOf(const QuantizedMatrix &w, const unsigned char *const *prepared, float *const *out,
                                int rowBegin, int rowEnd)
{
    constexpr int rows = 4;
    int r = rowBegin;
    for (; r + rows <= rowEnd; r += rows)
        rowBlock<rows, T>(w, prepared, out, r, r + 2 * rows <= w.rows ? rows : 0);
    for (; r < rowEnd; ++r)
        rowBlock<1, T>(w, prepared, out, r, 0);
}

WENDLOW_AVX512_VNNI void matvecVnni(const QuantizedMatrix &w, const void *input, float *out, int rowBegin, int rowEnd)
{
    const unsigned char *prepared = static_cast<const unsigned char *>(input);
    rowsOf<1>(w, &prepared, &out, rowBegin, rowEnd);
}

constexpr TokenRows rowsOfTokens[integerTokensAtOnce] = {rowsOf<1>, rowsOf<2>, rowsOf<3>};

void matvecTokensVnni(const QuantizedMatrix &w, const void *input, int count, float *y, int ldy, int rowBegin,
                      int rowEnd)
{
    matvecTokensInRuns(rowsOfTokens, w, input, count, y, ldy, rowBegin, rowEnd);
}

} // namespace

namespace Internal {
const Set &avx512VnniSet()
{
    const Set &base = avx512Set();
    static const Set set{"avx512-vnni", integerPreparedBytes, prepareVnni, matvecVnni, base.dequantizeNibbleMajor,
                         prepareBatchVnni, gemmVnni, matvecTokensVnni, base.scores, base.weightedSum, base.softmax, base.gatedSilu};
    return set;
}
} // namespace Internal

const Set *avx512Vnni()
{
    static const bool supported = avx512() && __builtin_cpu_supports("avx512vnni");
    return supported ? &Internal::avx512VnniSet() : nullptr;
}

} // namespace Kernels
