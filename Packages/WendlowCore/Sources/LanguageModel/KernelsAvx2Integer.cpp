// The integer kernel set for AVX2 + FMA, the counterpart of the avx512-vnni set on CPUs without
// AVX-512: the same prepared inputs (16-bit integers split into signed high and low bytes), the
// same integer sums in each 32-bit lane and the same float steps after them, so that both sets
// give the same bits. vpmaddubsw multiplies the unsigned 4-bit codes with the signed input
// bytes (a pair of products is at most 2 · 15 · 128 in magnitude, four of them still fit in 16
// bits) and vpmaddwd gathers the pairs into 32-bit lanes, the high bytes' sums times 256. The
// 16 float lanes of the avx512-vnni set's sums are two registers here, the first group's of a
// pair and the second's. Only these functions are compiled for AVX2; callers reach them
// through Kernels::avx2Integer().
#include "Kernels.h"
#include "KernelsAvx2Integer.h"
#include "KernelsInternal.h"
#include "KernelsPrefetch.h"

#include <algorithm>
#include <cstring>

namespace Kernels {

namespace {

using namespace Internal;

// The 16-bit integers of 16 elements in element order, as bytes [low, high, low, high] per
// element pair: the low byte is the signed low half, the high byte the signed high half of
// n = 256 · high + low (n - low is a multiple of 256).
WENDLOW_AVX2 inline __m256i pairBytesOf(__m256i a, __m256i b)
{
    const __m256i n = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
    const __m256i low = _mm256_srai_epi16(_mm256_slli_epi16(n, 8), 8);
    const __m256i bytes = _mm256_or_si256(_mm256_and_si256(n, _mm256_set1_epi16(0x00FF)), _mm256_sub_epi16(n, low));
    // Within each 128-bit lane: the even elements' low bytes, their high bytes, the odd
    // elements' low bytes, their high bytes, four each.
    const __m256i planes = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                            13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, planes);
}

// One group's four planes of 32 bytes into the prepared pair (see the layout).
WENDLOW_AVX2 void storeGroup(const RoundedGroupAvx2 &rounded, unsigned char *at)
{
    const __m256i *v = rounded.values;
    const __m256i a = pairBytesOf(v[0], v[1]), b = pairBytesOf(v[2], v[3]);
    const __m256i c = pairBytesOf(v[4], v[5]), d = pairBytesOf(v[6], v[7]);
    const __m256i abEven = _mm256_unpacklo_epi32(a, b), abOdd = _mm256_unpackhi_epi32(a, b);
    const __m256i cdEven = _mm256_unpacklo_epi32(c, d), cdOdd = _mm256_unpackhi_epi32(c, d);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i planes[4] = {_mm256_unpackhi_epi64(abEven, cdEven), _mm256_unpacklo_epi64(abEven, cdEven),
                               _mm256_unpackhi_epi64(abOdd, cdOdd), _mm256_unpacklo_epi64(abOdd, cdOdd)};
    // Even elements' high bytes, their low bytes, odd elements' high bytes, their low bytes.
    for (int i = 0; i < 4; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(at + 64 * i), _mm256_permutevar8x32_epi32(planes[i], order));
}

WENDLOW_AVX2 void prepareAvx2Integer(const float *x, int cols, void *output)
{
    unsigned char *out = static_cast<unsigned char *>(output);
    const int groups = cols / 64;
    const int pairs = (groups + 1) / 2;
    float *sums = reinterpret_cast<float *>(out + pairs * pairBytes);
    for (int g = 0; g < 2 * pairs; ++g) {
        unsigned char *at = out + g / 2 * pairBytes + 32 * (g % 2);
        float *scale = reinterpret_cast<float *>(out + g / 2 * pairBytes + 256 + 32 * (g % 2));
        if (g >= groups) {
            for (int plane = 0; plane < 4; ++plane)
                std::memset(at + 64 * plane, 0, 32);
            _mm256_storeu_ps(scale, _mm256_setzero_ps());
            continue;
        }
        const RoundedGroupAvx2 rounded = roundGroupAvx2(x + g * 64);
        storeGroup(rounded, at);
        _mm256_storeu_ps(scale, _mm256_set1_ps(rounded.scale));
        sums[g] = rounded.sum;
    }
}

#define WENDLOW_UNROLL _Pragma("GCC unroll 8")

// A group's codes taken apart: the low nibbles (even elements) and the high ones (odd).
struct GroupCodes
{
    __m256i even, odd;
};

WENDLOW_AVX2 inline GroupCodes groupCodes(const unsigned char *codes)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(codes));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return {_mm256_and_si256(bytes, nibble), _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)};
}

WENDLOW_AVX2 inline __m256i plane(const unsigned char *x, int offset)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(x + offset));
}

// 256 · Σ q · high + Σ q · low over the four code bytes of each 32-bit lane, x the group's
// planes in the prepared pair: the integers of the avx512-vnni set's lanes.
WENDLOW_AVX2 inline __m256i groupDot(const GroupCodes &codes, const unsigned char *x)
{
    const __m256i high = _mm256_add_epi16(_mm256_maddubs_epi16(codes.even, plane(x, 0)),
                                          _mm256_maddubs_epi16(codes.odd, plane(x, 128)));
    const __m256i low = _mm256_add_epi16(_mm256_maddubs_epi16(codes.even, plane(x, 64)),
                                         _mm256_maddubs_epi16(codes.odd, plane(x, 192)));
    return _mm256_add_epi32(_mm256_madd_epi16(high, _mm256_set1_epi16(256)),
                            _mm256_madd_epi16(low, _mm256_set1_epi16(1)));
}

// The scales of groups 2q and 2q + 1 of a row as floats in every lane: the bfloat16 values
// become the high halves of their lanes, the low halves stay zero.
struct PairScales
{
    __m256 first, second;
};

WENDLOW_AVX2 inline PairScales pairScales(const unsigned char *scales, int q)
{
    int two;
    std::memcpy(&two, scales + 4 * q, 4);
    const __m256i both = _mm256_set1_epi32(two);
    return {_mm256_castsi256_ps(_mm256_slli_epi32(both, 16)),
            _mm256_castsi256_ps(_mm256_and_si256(both, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))))};
}

// Up to 8 bfloat16 values (count of them, the rest zero) as floats.
WENDLOW_AVX2 inline __m256 bf16x8(const unsigned char *p, int count)
{
    if (count <= 0)
        return _mm256_setzero_ps();
    __m128i bits;
    if (count >= 8) {
        bits = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    } else {
        alignas(16) unsigned char some[16] = {};
        std::memcpy(some, p, 2 * static_cast<size_t>(count));
        bits = _mm_load_si128(reinterpret_cast<const __m128i *>(some));
    }
    return _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_cvtepu16_epi32(bits), 16));
}

// Rows r .. r + R - 1 for tokens 0 .. T - 1 at once (token t's prepared inputs at prepared[t],
// its products into out[t]), a group at a time, so each prepared input is loaded once for R
// rows and each code taken apart once for T tokens. acc[t][k][h] holds what lanes
// 8·h .. 8·h + 7 of the avx512-vnni set's sums hold, each step the same: one token alone gets
// the same bits as among others. While it works, the rows `ahead` further on are fetched into
// the cache (see RowBlock).
template <int R, int T>
WENDLOW_AVX2 inline void rowBlock(const QuantizedMatrix &w, const unsigned char *const *prepared, float *const *out,
                                  int r, int ahead)
{
    const int groups = w.groups();
    const int pairs = groups / 2;
    const size_t rowBytes = static_cast<size_t>(w.cols) / 2;
    const RowBlock<R> rows = rowBlockOf<R>(w, r, ahead);
    const unsigned char *const *p = rows.codes, *const *s = rows.scales;
    // Without rows ahead, the block's own rows are "fetched" again: no branch in the loop.
    const unsigned char *next = rows.next ? rows.next : p[0];
    __m256 acc[T][R][2];
    WENDLOW_UNROLL for (int t = 0; t < T; ++t)
        WENDLOW_UNROLL for (int k = 0; k < R; ++k)
            acc[t][k][0] = acc[t][k][1] = _mm256_setzero_ps();
    // One pointer each to the codes, scales and rows ahead, the rows at fixed offsets from it.
    const size_t scaleBytes = static_cast<size_t>(groups) * 2;
    const unsigned char *codesAt = p[0], *scalesAt = s[0], *nextAt = next;
    size_t inputAt = 0;
    for (int q = 0; q < pairs; ++q, codesAt += 64, scalesAt += 4, nextAt += 64, inputAt += pairBytes) {
        WENDLOW_UNROLL for (int h = 0; h < 2; ++h) {
            WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
                if (h == 0)
                    _mm_prefetch(reinterpret_cast<const char *>(nextAt + k * rowBytes), _MM_HINT_T0);
                const PairScales scales = pairScales(scalesAt + k * scaleBytes, 0);
                const GroupCodes codes = groupCodes(codesAt + k * rowBytes + 32 * h);
                WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
                    const unsigned char *x = prepared[t] + inputAt + 32 * h;
                    const __m256 inputScale = _mm256_loadu_ps(reinterpret_cast<const float *>(x + 256));
                    const __m256 dot = _mm256_cvtepi32_ps(groupDot(codes, x));
                    acc[t][k][h] = _mm256_fmadd_ps(dot, _mm256_mul_ps(h ? scales.second : scales.first, inputScale),
                                                   acc[t][k][h]);
                }
            }
        }
    }
    if (groups % 2) {
        // The last group alone; the second lanes take the zero products the avx512-vnni set adds.
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            const GroupCodes codes = groupCodes(p[k] + pairs * 64);
            const __m256 scale = _mm256_set1_ps(w.scale(r + k, groups - 1));
            WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
                const unsigned char *x = prepared[t] + pairs * pairBytes;
                const __m256 inputScale = _mm256_loadu_ps(reinterpret_cast<const float *>(x + 256));
                const __m256 dot = _mm256_cvtepi32_ps(groupDot(codes, x));
                acc[t][k][0] = _mm256_fmadd_ps(dot, _mm256_mul_ps(scale, inputScale), acc[t][k][0]);
                acc[t][k][1] = _mm256_fmadd_ps(_mm256_setzero_ps(), _mm256_setzero_ps(), acc[t][k][1]);
            }
        }
    }
    // The bias terms join the lanes before the one reduction of each row, 16 groups a step as
    // in the avx512-vnni set (lanes past the last group add zero products).
    const unsigned char *biases = w.biases + static_cast<size_t>(r) * groups * 2;
    const size_t sumsAt = (groups + 1) / 2 * pairBytes;
    for (int c = 0; c < groups; c += 16) {
        const int count = std::min(16, groups - c);
        __m256 rowBiases[R][2];
        WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
            const unsigned char *row = biases + (static_cast<size_t>(k) * groups + c) * 2;
            rowBiases[k][0] = bf16x8(row, count);
            rowBiases[k][1] = bf16x8(row + 16, count - 8);
        }
        WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
            const float *sums = reinterpret_cast<const float *>(prepared[t] + sumsAt);
            const __m256 groupSums[2] = {_mm256_maskload_ps(sums + c, firstLanes(count)),
                                         _mm256_maskload_ps(sums + c + 8, firstLanes(count - 8))};
            WENDLOW_UNROLL for (int k = 0; k < R; ++k) {
                acc[t][k][0] = _mm256_fmadd_ps(rowBiases[k][0], groupSums[0], acc[t][k][0]);
                acc[t][k][1] = _mm256_fmadd_ps(rowBiases[k][1], groupSums[1], acc[t][k][1]);
            }
        }
    }
    // The avx512-vnni set's reduction: the two halves of the 16 lanes added, then pairs of lanes.
    WENDLOW_UNROLL for (int t = 0; t < T; ++t) {
        __m256 folded[R];
        WENDLOW_UNROLL for (int k = 0; k < R; ++k)
            folded[k] = _mm256_add_ps(acc[t][k][0], acc[t][k][1]);
        if constexpr (R == 4) {
            _mm_storeu_ps(out[t] + r, sum4(folded[0], folded[1], folded[2], folded[3]));
        } else {
            WENDLOW_UNROLL for (int k = 0; k < R; ++k)
                out[t][r + k] = _mm_cvtss_f32(sum4(folded[k], folded[k], folded[k], folded[k]));
        }
    }
}

// Rows rowBegin .. rowEnd - 1 for T tokens. Fetching the next block of rows (which may belong
// to the next task) keeps memory busy while this block is multiplied.
template <int T>
WENDLOW_AVX2 void rowsOf(const QuantizedMatrix &w, const unsigned char *const *prepared, float *const *out,
                         int rowBegin, int rowEnd)
{
    constexpr int rows = 4;
    int r = rowBegin;
    for (; r + rows <= rowEnd; r += rows)
        rowBlock<rows, T>(w, prepared, out, r, r + 2 * rows <= w.rows ? rows : 0);
    for (; r < rowEnd; ++r)
        rowBlock<1, T>(w, prepared, out, r, 0);
}

WENDLOW_AVX2 void matvecAvx2Integer(const QuantizedMatrix &w, const void *input, float *out, int rowBegin,
                                    int rowEnd)
{
    const unsigned char *prepared = static_cast<const unsigned char *>(input);
    rowsOf<1>(w, &prepared, &out, rowBegin, rowEnd);
}

constexpr TokenRows rowsOfTokens[integerTokensAtOnce] = {rowsOf<1>, rowsOf<2>, rowsOf<3>};

void matvecTokensAvx2Integer(const QuantizedMatrix &w, const void *input, int count, float *y, int ldy, int rowBegin,
                             int rowEnd)
{
    matvecTokensInRuns(rowsOfTokens, w, input, count, y, ldy, rowBegin, rowEnd);
}

} // namespace

namespace Internal {
const Set &avx2IntegerSet()
{
    const Set &base = avx2Set();
    static const Set set{"avx2-integer", integerPreparedBytes, prepareAvx2Integer, matvecAvx2Integer,
                         base.dequantizeNibbleMajor, prepareBatchAvx2Integer, gemmAvx2Integer,
                         matvecTokensAvx2Integer, base.scores, base.weightedSum,
                         base.softmax, base.gatedSilu};
    return set;
}
} // namespace Internal

const Set *avx2Integer()
{
    return avx2() ? &Internal::avx2IntegerSet() : nullptr;
}

} // namespace Kernels
