// AVX2 + FMA kernels. Only these functions are compiled for AVX2; the rest of the program
// stays portable and reaches them through Kernels::avx2() after a CPU check.
#include "Kernels.h"
#include "KernelsAvx2Inline.h"
#include "KernelsInternal.h"

#include <algorithm>
#include <cmath>

namespace Kernels {

namespace {

using namespace Internal;

// Nibble-major order with nibble i's inputs scaled by 16^-i: the kernel then masks nibble i
// in place (q · 16^i) and skips the shift. Scaling by a power of two is exact.
WENDLOW_AVX2 void prepareAvx2(const float *x, int cols, void *output)
{
    float *prepared = static_cast<float *>(output);
    float *groupSums = Internal::groupSumsOf(output, cols);
    for (int g = 0; g < cols / 64; ++g) {
        const float *in = x + g * 64;
        float *out = prepared + g * 64;
        // Summed from the unscaled inputs, because the bias term needs Σ x itself.
        __m256 sum = _mm256_setzero_ps();
        for (int k = 0; k < 64; k += 8)
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(in + k));
        groupSums[g] = horizontalSum(sum);
        // Gathers every eighth element, so element i of each of the eight words ends up in one
        // register, in word order.
        const __m256i index = _mm256_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56);
        float factor = 1.0f;
        for (int i = 0; i < 8; ++i) {
            const __m256 column = _mm256_i32gather_ps(in + i, index, 4);
            const float f = i == 7 ? 1.0f : factor; // nibble 7 is shifted down, not masked
            _mm256_storeu_ps(out + 8 * i, _mm256_mul_ps(column, _mm256_set1_ps(f)));
            factor *= 1.0f / 16.0f;
        }
    }
}

// Σ q · x over one group, left spread over eight lanes, one per word; x must be in the form
// prepareAvx2() writes. For nibble 2, a code of 5 masked in place reads 5 · 256 = 1280 and its
// input is stored as x / 256, so the product is 5 · x. Even and odd nibbles run in two separate
// chains, so that the additions of one need not wait for the other.
WENDLOW_AVX2 inline __m256 groupDot(__m256i words, const float *x)
{
    __m256 d0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF))),
                              _mm256_loadu_ps(x));
    __m256 d1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF0))),
                              _mm256_loadu_ps(x + 8));
    d0 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF00))),
                         _mm256_loadu_ps(x + 16), d0);
    d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF000))),
                         _mm256_loadu_ps(x + 24), d1);
    d0 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF0000))),
                         _mm256_loadu_ps(x + 32), d0);
    d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF00000))),
                         _mm256_loadu_ps(x + 40), d1);
    d0 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_and_si256(words, _mm256_set1_epi32(0xF000000))),
                         _mm256_loadu_ps(x + 48), d0);
    // Masked in place, nibble 7 would reach the sign bit and convert to a negative float for codes
    // of 8 and more. The logical shift gives 0 to 15 instead, which is why its inputs carry no
    // factor.
    d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(words, 28)), _mm256_loadu_ps(x + 56), d1);
    return _mm256_add_ps(d0, d1);
}

// A row's result is Σ scale · (Σ q · x) + Σ bias · (Σ x) over its groups. The first part stays in
// eight lanes until the row ends and is reduced once; the second needs just one scalar product per
// group, thanks to the sums stored by prepareAvx2().
WENDLOW_AVX2 void matvecAvx2(const QuantizedMatrix &w, const void *input, float *out, int rowBegin, int rowEnd)
{
    const float *prepared = static_cast<const float *>(input);
    const float *groupSums = Internal::groupSumsOf(input, w.cols);
    const int groups = w.groups();
    int r = rowBegin;
    for (; r + 2 <= rowEnd; r += 2) {
        const unsigned char *p0 = w.rowPacked(r);
        const unsigned char *p1 = w.rowPacked(r + 1);
        // The next two rows are fetched while these two are multiplied (the hardware prefetcher
        // does not follow the jump to them); one cache line holds two groups.
        const unsigned char *next = r + 4 <= w.rows ? w.rowPacked(r + 2) : nullptr;
        __m256 acc0 = _mm256_setzero_ps(), acc1 = _mm256_setzero_ps();
        float bias0 = 0, bias1 = 0;
        for (int g = 0; g < groups; ++g) {
            const float *x = prepared + g * 64;
            // A group's codes take 32 bytes, so one fetch every second group is enough for 64-byte
            // lines. The rows fetched may lie past rowEnd, in another caller's block, but not past
            // the end of the matrix.
            if (next && g % 2 == 0) {
                _mm_prefetch(reinterpret_cast<const char *>(next + g * 32), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char *>(next + w.cols / 2 + g * 32), _MM_HINT_T0);
            }
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p0 + g * 32));
            const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p1 + g * 32));
            acc0 = _mm256_fmadd_ps(_mm256_set1_ps(w.scale(r, g)), groupDot(w0, x), acc0);
            acc1 = _mm256_fmadd_ps(_mm256_set1_ps(w.scale(r + 1, g)), groupDot(w1, x), acc1);
            bias0 += w.bias(r, g) * groupSums[g];
            bias1 += w.bias(r + 1, g) * groupSums[g];
        }
        out[r] = horizontalSum(acc0) + bias0;
        out[r + 1] = horizontalSum(acc1) + bias1;
    }
    // A row left over from the pairs takes the same steps in the same order as a row within a
    // pair.
    for (; r < rowEnd; ++r) {
        const unsigned char *p0 = w.rowPacked(r);
        __m256 acc0 = _mm256_setzero_ps();
        float bias0 = 0;
        for (int g = 0; g < groups; ++g) {
            const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p0 + g * 32));
            acc0 = _mm256_fmadd_ps(_mm256_set1_ps(w.scale(r, g)), groupDot(w0, prepared + g * 64), acc0);
            bias0 += w.bias(r, g) * groupSums[g];
        }
        out[r] = horizontalSum(acc0) + bias0;
    }
}

WENDLOW_AVX2 void dequantizeAvx2(const QuantizedMatrix &w, int rowBegin, int rowEnd, float *out)
{
    const __m256i mask = _mm256_set1_epi32(0xF);
    for (int r = rowBegin; r < rowEnd; ++r) {
        const unsigned char *packed = w.rowPacked(r);
        float *row = out + static_cast<size_t>(r - rowBegin) * w.cols;
        for (int g = 0; g < w.groups(); ++g) {
            const __m256 scale = _mm256_set1_ps(w.scale(r, g));
            const __m256 bias = _mm256_set1_ps(w.bias(r, g));
            __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(packed + g * 32));
            // Round i writes nibble i of all eight words side by side, the same order
            // prepareAvx2() gives the inputs but without its powers of 16. With scale 0.5 and bias
            // -4, a code of 10 becomes 1.
            for (int i = 0; i < 8; ++i) {
                const __m256 q = _mm256_cvtepi32_ps(_mm256_and_si256(words, mask));
                _mm256_storeu_ps(row + g * 64 + 8 * i, _mm256_fmadd_ps(q, scale, bias));
                words = _mm256_srli_epi32(words, 4);
            }
        }
    }
}

// Up to four heads (G) at a time, so each key is loaded once for all of them.
template <int G>
WENDLOW_AVX2 void scoresOf(const float *q, const float *keys, int positions, int dim, float scale, float *scores,
                           int stride)
{
    for (int p = 0; p < positions; ++p) {
        const float *key = keys + static_cast<size_t>(p) * dim;
        // There are four accumulators whatever G is, because sum4() takes four; those past G stay
        // zero and their sums are not stored.
        __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (int i = 0; i < dim; i += 8) {
            // With dim 20 the last step starts at i = 16 and has four lanes set. The others load
            // as zero without reading memory, so nothing past the key or the head is touched and
            // the sums are unaffected.
            const __m256i mask = firstLanes(dim - i);
            const __m256 k = _mm256_maskload_ps(key + i, mask);
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g)
                acc[g] = _mm256_fmadd_ps(_mm256_maskload_ps(q + g * dim + i, mask), k, acc[g]);
        }
        alignas(16) float sums[4];
        // The scale is applied once to the finished sums, not to each product.
        _mm_store_ps(sums, _mm_mul_ps(sum4(acc[0], acc[1], acc[2], acc[3]), _mm_set1_ps(scale)));
        for (int g = 0; g < G; ++g)
            scores[g * static_cast<size_t>(stride) + p] = sums[g];
    }
}

WENDLOW_AVX2 void scoresAvx2(const float *q, int group, const float *keys, int positions, int dim, float scale,
                             float *scores, int stride)
{
    // The number of heads in a run arrives as a type, so that it can be the template argument G; g
    // is the first head of the run.
    Internal::inRunsOfFourHeads(group, [&](int g, auto heads) {
        float *out = scores + g * static_cast<size_t>(stride);
        scoresOf<decltype(heads)::value>(q + g * dim, keys, positions, dim, scale, out, stride);
    });
}

// Up to four heads (G) and 16 dimensions at a time: the 8 sums stay in registers over all
// positions.
template <int G>
WENDLOW_AVX2 void weightedSumOf(const float *weights, int stride, const float *values, int positions, int dim,
                                float *out)
{
    for (int i = 0; i < dim; i += 16) {
        // The second mask is empty when eight or fewer dimensions remain: with dim 24, the step at
        // i = 16 fills the first register and leaves the second without lanes.
        const __m256i mask[2] = {firstLanes(dim - i), firstLanes(dim - i - 8)};
        __m256 acc[G][2];
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
            acc[g][0] = acc[g][1] = _mm256_setzero_ps();
        for (int p = 0; p < positions; ++p) {
            const float *value = values + static_cast<size_t>(p) * dim + i;
            const __m256 v0 = _mm256_maskload_ps(value, mask[0]), v1 = _mm256_maskload_ps(value + 8, mask[1]);
#pragma GCC unroll 4
            for (int g = 0; g < G; ++g) {
                const __m256 w = _mm256_broadcast_ss(weights + g * static_cast<size_t>(stride) + p);
                acc[g][0] = _mm256_fmadd_ps(w, v0, acc[g][0]);
                acc[g][1] = _mm256_fmadd_ps(w, v1, acc[g][1]);
            }
        }
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            // Stores must be masked as well: lanes past dim belong to the next head's output, or
            // lie beyond the buffer for the last head.
            _mm256_maskstore_ps(out + g * dim + i, mask[0], acc[g][0]);
            _mm256_maskstore_ps(out + g * dim + i + 8, mask[1], acc[g][1]);
        }
    }
}

WENDLOW_AVX2 void weightedSumAvx2(const float *weights, int stride, int group, const float *values, int positions,
                                  int dim, float *out)
{
    Internal::inRunsOfFourHeads(group, [&](int g, auto heads) {
        weightedSumOf<decltype(heads)::value>(weights + g * static_cast<size_t>(stride), stride, values, positions, dim,
                                              out + g * dim);
    });
}

// exp(x) for x in [-87.3, 88.7] (clamped there): x = n · ln 2 + r with |r| <= ln 2 / 2, e^r by
// its Taylor polynomial of degree 7 (truncation below 5e-9), times 2^n. About 2 ulp.
WENDLOW_AVX2 inline __m256 exp8(__m256 x)
{
    // The clamp keeps n within -126 to 128, the range the exponent arithmetic at the end can take.
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.7f));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // Ln 2 is subtracted in two parts. The first, 355/512, has so few bits that its product with n
    // is exact; it is slightly too large, so the second part is negative and adds the difference
    // back. A single rounded ln 2 would leave its error in r, multiplied by n.
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    // Horner's scheme from the highest power down; the last two coefficients, both 1, are those of
    // r and of the constant term.
    __m256 p = _mm256_set1_ps(1.0f / 5040);
    for (const float c : {1.0f / 720, 1.0f / 120, 1.0f / 24, 1.0f / 6, 0.5f, 1.0f, 1.0f})
        p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(c));
    // p · 2^n: n added to the exponent field (n >= -126 after the clamp, p in [0.7, 1.5]).
    const __m256i shifted = _mm256_slli_epi32(_mm256_cvtps_epi32(n), 23);
    // At the upper clamp, x = 88.7 gives n = 128 and p about 0.98. The exponent field of p is then
    // 126, and 126 + 128 = 254 is the largest that still means a finite number.
    return _mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(p), shifted));
}

WENDLOW_AVX2 void softmaxAvx2(float *row, int n)
{
    // With fewer than eight elements this stays at minus infinity, and the scalar loop below finds
    // the maximum alone.
    __m256 maximum = _mm256_set1_ps(-INFINITY);
    int p = 0;
    for (; p + 8 <= n; p += 8)
        maximum = _mm256_max_ps(maximum, _mm256_loadu_ps(row + p));
    // Folds eight lanes to four, two and one.
    const __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(maximum), _mm256_extractf128_ps(maximum, 1));
    const __m128 m2 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    float top = _mm_cvtss_f32(_mm_max_ss(m2, _mm_shuffle_ps(m2, m2, 1)));
    for (; p < n; ++p)
        top = std::max(top, row[p]);
    __m256 total = _mm256_setzero_ps();
    for (p = 0; p + 8 <= n; p += 8) {
        // Subtracting the maximum makes the largest exponential 1, so none overflows and the sum
        // cannot be near zero. Elements more than 87.3 below the maximum are clamped by exp8() and
        // come out at about 1e-38 rather than zero.
        const __m256 e = exp8(_mm256_sub_ps(_mm256_loadu_ps(row + p), _mm256_set1_ps(top)));
        _mm256_storeu_ps(row + p, e);
        total = _mm256_add_ps(total, e);
    }
    float sum = horizontalSum(total);
    for (; p < n; ++p) {
        row[p] = std::exp(row[p] - top);
        sum += row[p];
    }
    const float inverse = 1.0f / sum;
    for (p = 0; p < n; ++p)
        row[p] *= inverse;
}

WENDLOW_AVX2 void gatedSiluAvx2(float *gate, const float *up, int n)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 g = _mm256_loadu_ps(gate + i);
        // For a very negative g the clamp in exp8() keeps the divisor finite: g = -100 gives about
        // -3e-37. The result replaces gate in place, while up is only read.
        const __m256 silu = _mm256_div_ps(g, _mm256_add_ps(one, exp8(_mm256_sub_ps(_mm256_setzero_ps(), g))));
        _mm256_storeu_ps(gate + i, _mm256_mul_ps(silu, _mm256_loadu_ps(up + i)));
    }
    for (; i < n; ++i)
        gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

} // namespace

namespace Internal {
// Does no CPU check of its own, so it is to be called only after avx2() has found support.
const Set &avx2Set()
{
    // The entries are matched to the members of Set by position, so a change of order there must
    // be repeated here.
    static const Set set{"avx2", floatPreparedBytes, prepareAvx2, matvecAvx2, dequantizeAvx2, prepareBatchAvx2, gemmAvx2,
                         matvecTokensOf<matvecAvx2, floatPreparedBytes>,
                         scoresAvx2, weightedSumAvx2, softmaxAvx2, gatedSiluAvx2};
    return set;
}
} // namespace Internal

const Set *avx2()
{
    // Both features are required because WENDLOW_AVX2 compiles every function for the two
    // together. The answer is worked out on the first call and kept.
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &Internal::avx2Set() : nullptr;
}

} // namespace Kernels
