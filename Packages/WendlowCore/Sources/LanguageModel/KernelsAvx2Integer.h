#pragma once

// The avx2-integer set's shared parts (KernelsAvx2Integer.cpp, KernelsGemmAvx2Integer.cpp): the
// rounding of a group of inputs, float step for float step that of the avx512-vnni set, so both
// sets prepare the same integers and scales.
#include "KernelsAvx2Inline.h"
#include "KernelsIntegerLayout.h"

namespace Kernels::Internal {

// One group's inputs as integers in element order (values[i] holds elements 8·i .. 8·i + 7).
struct RoundedGroupAvx2
{
    __m256i values[8];
    float scale;
    float sum;
};

// Rounded to nearest, even on ties. The largest magnitude is exact whatever the order of the
// comparisons, and the integers' sum is exact too.
WENDLOW_AVX2 inline RoundedGroupAvx2 roundGroupAvx2(const float *x)
{
    RoundedGroupAvx2 group;
    const __m256 sign = _mm256_set1_ps(-0.0f);
    __m256 v[8], maximum = _mm256_setzero_ps();
    for (int i = 0; i < 8; ++i) {
        v[i] = _mm256_loadu_ps(x + 8 * i);
        maximum = _mm256_max_ps(maximum, _mm256_andnot_ps(sign, v[i]));
    }
    __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(maximum), _mm256_extractf128_ps(maximum, 1));
    m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
    const float largest = _mm_cvtss_f32(_mm_max_ss(m4, _mm_shuffle_ps(m4, m4, 1)));
    if (!(largest > 0)) {
        for (__m256i &values : group.values)
            values = _mm256_setzero_si256();
        group.scale = group.sum = 0;
        return group;
    }
    const __m256 inverse = _mm256_set1_ps(roundedRange / largest);
    __m256i total = _mm256_setzero_si256();
    for (int i = 0; i < 8; ++i) {
        group.values[i] = _mm256_cvtps_epi32(_mm256_mul_ps(v[i], inverse));
        total = _mm256_add_epi32(total, group.values[i]);
    }
    __m128i t4 = _mm_add_epi32(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    t4 = _mm_add_epi32(t4, _mm_unpackhi_epi64(t4, t4));
    t4 = _mm_add_epi32(t4, _mm_shuffle_epi32(t4, 1));
    group.scale = largest / roundedRange;
    group.sum = group.scale * static_cast<float>(_mm_cvtsi128_si32(t4));
    return group;
}

} // namespace Kernels::Internal
