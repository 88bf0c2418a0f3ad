#pragma once

// Small AVX-512 helpers shared by the translation units compiled for AVX-512. Include only
// from those units: every function carries the target attribute and runs after a CPU check.
#include "KernelsPrefetch.h"
#include "QuantizedMatrix.h"

// GCC 12 warns about the deliberately undefined lanes inside its own AVX-512 headers.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#define WENDLOW_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma")))

namespace Kernels::Internal {

WENDLOW_AVX512 inline __mmask16 laneMask16(int lanes)
{
    return lanes >= 16 ? __mmask16(0xFFFF) : lanes <= 0 ? __mmask16(0) : static_cast<__mmask16>((1u << lanes) - 1);
}

// 16 bfloat16 values (count of them, the rest zero) as floats.
WENDLOW_AVX512 inline __m512 bf16x16(const unsigned char *p, int count)
{
    const __m256i bits = _mm256_maskz_loadu_epi16(laneMask16(count), p);
    return _mm512_castsi512_ps(_mm512_slli_epi32(_mm512_cvtepu16_epi32(bits), 16));
}

WENDLOW_AVX512 inline __m256 fold(__m512 v)
{
    return _mm256_add_ps(_mm512_castps512_ps256(v), _mm512_extractf32x8_ps(v, 1));
}

// The sums of a, b, c and d in lanes 0–3. Each lane adds its vector's elements in the same
// order whatever the other three hold.
WENDLOW_AVX512 inline __m128 sum4(__m512 a, __m512 b, __m512 c, __m512 d)
{
    const __m256 all = _mm256_hadd_ps(_mm256_hadd_ps(fold(a), fold(b)), _mm256_hadd_ps(fold(c), fold(d)));
    return _mm_add_ps(_mm256_castps256_ps128(all), _mm256_extractf128_ps(all, 1));
}

// Σ_g bias_g · groupSum_g of one row.
WENDLOW_AVX512 inline float rowBias(const QuantizedMatrix &w, int r, const float *groupSums)
{
    const int groups = w.groups();
    const unsigned char *biases = w.biases + static_cast<size_t>(r) * groups * 2;
    __m512 bias = _mm512_setzero_ps();
    for (int c = 0; c < groups; c += 16) {
        const int count = std::min(16, groups - c);
        bias = _mm512_fmadd_ps(bf16x16(biases + 2 * c, count), _mm512_maskz_loadu_ps(laneMask16(count), groupSums + c),
                               bias);
    }
    return _mm512_reduce_add_ps(bias);
}

// The scales of groups 2q and 2q + 1 of a row as floats in lanes 0–7 and 8–15: the two
// bfloat16 values become the high halves of their lanes, the low halves stay zero.
WENDLOW_AVX512 inline __m512 pairScales(const unsigned char *scales, int q)
{
    uint32_t two;
    std::memcpy(&two, scales + 4 * q, 4);
    const __m512i index = _mm512_set_epi32(1 << 16, 1 << 16, 1 << 16, 1 << 16, 1 << 16, 1 << 16, 1 << 16, 1 << 16,
                                           0, 0, 0, 0, 0, 0, 0, 0);
    return _mm512_castsi512_ps(
        _mm512_maskz_permutexvar_epi16(0xAAAAAAAAu, index, _mm512_set1_epi32(static_cast<int>(two))));
}

} // namespace Kernels::Internal
