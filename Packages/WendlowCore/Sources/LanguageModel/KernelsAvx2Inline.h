#pragma once

// Small AVX2 helpers shared by the translation units compiled for AVX2 and FMA. Include only
// from those units: every function carries the target attribute and runs after a CPU check.
#include <immintrin.h>

#define WENDLOW_AVX2 __attribute__((target("avx2,fma")))

namespace Kernels::Internal {

WENDLOW_AVX2 inline float horizontalSum(__m256 v)
{
    const __m128 sum4 = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 sum2 = _mm_add_ps(sum4, _mm_movehl_ps(sum4, sum4));
    return _mm_cvtss_f32(_mm_add_ss(sum2, _mm_shuffle_ps(sum2, sum2, 1)));
}

// Lanes below `lanes` set (all ones), the rest clear.
WENDLOW_AVX2 inline __m256i firstLanes(int lanes)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The sums of a, b, c and d in lanes 0–3. Each lane adds its vector's elements in the same
// order whatever the other three hold.
WENDLOW_AVX2 inline __m128 sum4(__m256 a, __m256 b, __m256 c, __m256 d)
{
    const __m256 all = _mm256_hadd_ps(_mm256_hadd_ps(a, b), _mm256_hadd_ps(c, d));
    return _mm_add_ps(_mm256_castps256_ps128(all), _mm256_extractf128_ps(all, 1));
}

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

} // namespace Kernels::Internal
