#pragma once

// The avx512-vnni set's shared parts (KernelsAvx512Vnni.cpp, KernelsGemmAvx512Vnni.cpp): the
// rounding of a group of inputs.
#include "KernelsAvx512Inline.h"
#include "KernelsIntegerLayout.h"

#include <cstdint>

#define WENDLOW_AVX512_VNNI \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vnni,avx2,fma")))

namespace Kernels::Internal {

// One group's inputs as integers in element order (values[i] holds elements 16·i .. 16·i + 15).
struct RoundedGroup
{
    __m512i values[4];
    float scale;
    float sum;
};

// The same bits wherever it runs: rounded to nearest, even on ties.
WENDLOW_AVX512_VNNI inline RoundedGroup roundGroup(const float *x)
{
    RoundedGroup group;
    __m512 v[4], maximum = _mm512_setzero_ps();
    for (int i = 0; i < 4; ++i) {
        v[i] = _mm512_loadu_ps(x + 16 * i);
        maximum = _mm512_max_ps(maximum, _mm512_abs_ps(v[i]));
    }
    const float largest = _mm512_reduce_max_ps(maximum);
    if (!(largest > 0)) {
        for (__m512i &values : group.values)
            values = _mm512_setzero_si512();
        group.scale = group.sum = 0;
        return group;
    }
    const __m512 inverse = _mm512_set1_ps(roundedRange / largest);
    __m512i total = _mm512_setzero_si512();
    for (int i = 0; i < 4; ++i) {
        group.values[i] = _mm512_cvtps_epi32(_mm512_mul_ps(v[i], inverse));
        total = _mm512_add_epi32(total, group.values[i]);
    }
    group.scale = largest / roundedRange;
    group.sum = group.scale * static_cast<float>(_mm512_reduce_add_epi32(total));
    return group;
}

} // namespace Kernels::Internal
