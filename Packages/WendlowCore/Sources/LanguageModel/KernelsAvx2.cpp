// AVX2 + FMA kernels. Only these functions are compiled for AVX2; the rest of the program
// stays portable and reaches them through Kernels::avx2() after a CPU check.
#include "Kernels.h"
#include "KernelsInternal.h"

#include <immintrin.h>

#define WENDLOW_AVX2 __attribute__((target("avx2,fma")))

namespace Kernels {

namespace {

WENDLOW_AVX2 inline float horizontalSum(__m256 v)
{
    const __m128 sum4 = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 sum2 = _mm_add_ps(sum4, _mm_movehl_ps(sum4, sum4));
    return _mm_cvtss_f32(_mm_add_ss(sum2, _mm_shuffle_ps(sum2, sum2, 1)));
}

// Nibble-major order with nibble i's inputs scaled by 16^-i: the kernel then masks nibble i
// in place (q · 16^i) and skips the shift. Scaling by a power of two is exact.
WENDLOW_AVX2 void prepareAvx2(const float *x, int cols, void *output)
{
    float *prepared = static_cast<float *>(output);
    float *groupSums = Internal::groupSumsOf(output, cols);
    for (int g = 0; g < cols / 64; ++g) {
        const float *in = x + g * 64;
        float *out = prepared + g * 64;
        __m256 sum = _mm256_setzero_ps();
        for (int k = 0; k < 64; k += 8)
            sum = _mm256_add_ps(sum, _mm256_loadu_ps(in + k));
        groupSums[g] = horizontalSum(sum);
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
    d1 = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(words, 28)), _mm256_loadu_ps(x + 56), d1);
    return _mm256_add_ps(d0, d1);
}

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
            for (int i = 0; i < 8; ++i) {
                const __m256 q = _mm256_cvtepi32_ps(_mm256_and_si256(words, mask));
                _mm256_storeu_ps(row + g * 64 + 8 * i, _mm256_fmadd_ps(q, scale, bias));
                words = _mm256_srli_epi32(words, 4);
            }
        }
    }
}

WENDLOW_AVX2 float dotAvx2(const float *a, const float *b, int n)
{
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
        s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
    }
    for (; i + 8 <= n; i += 8)
        s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    float sum = horizontalSum(_mm256_add_ps(s0, s1));
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

WENDLOW_AVX2 void axpyAvx2(float a, const float *x, float *y, int n)
{
    const __m256 va = _mm256_set1_ps(a);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(va, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    for (; i < n; ++i)
        y[i] += a * x[i];
}

} // namespace

namespace Internal {
const Set &avx2Set()
{
    static const Set set{"avx2", floatPreparedBytes, prepareAvx2, matvecAvx2, dequantizeAvx2, prepareBatchAvx2, gemmAvx2, dotAvx2, axpyAvx2};
    return set;
}
} // namespace Internal

const Set *avx2()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported ? &Internal::avx2Set() : nullptr;
}

} // namespace Kernels
