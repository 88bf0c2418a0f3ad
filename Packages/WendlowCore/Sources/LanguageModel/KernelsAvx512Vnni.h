#pragma once

// The integer set's shared parts (KernelsAvx512Vnni.cpp, KernelsGemmAvx512Vnni.cpp). Its inputs
// are rounded group by group to 16-bit integers: x ≈ scale · n with scale = max |x| / 32639 and
// |n| <= 32639, so n = 256 · high + low with both halves signed bytes. The group's sum is
// Σ scale · n, the sum of the rounded values (the bias term is then exact for the rounded
// inputs, which halves the error of centred weights against the true sum).
//
// 8-bit inputs would be one vpdpbusd per code byte, but their rounding (steps of max |x| / 127)
// moves the tiny model's logits by up to 2.7 and changes its greedy tokens; bfloat16 inputs
// still move them by 0.7. At 16 bits the products are as close as float32 sums.
#include "KernelsAvx512Inline.h"
#include "KernelsInternal.h"

#include <cstdint>

#define WENDLOW_AVX512_VNNI \
    __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vnni,avx2,fma")))

namespace Kernels::Internal {

constexpr float roundedRange = 32639.0f; // 127 · 256 + 127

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

// Matrix-vector form, per pair of groups (the pair's 64 code bytes are one 512-bit load; the low
// nibbles of a group's 32 code bytes are its even elements, the high nibbles its odd ones, four
// to a 32-bit lane): the high bytes of both groups' even elements (64 bytes), their low bytes,
// the high and low bytes of the odd elements, and each lane's input scale (16 floats, lanes 0–7
// the first group's). A missing second group is zero. The sums of all groups follow the last
// pair.
constexpr size_t pairBytes = 320;
inline size_t vnniPreparedBytes(int cols)
{
    const size_t groups = static_cast<size_t>(cols) / 64;
    return roundUp64((groups + 1) / 2 * pairBytes + 4 * groups);
}

// Batched form: blocks of gemmBlockTokens tokens, the block from token t at
// t · vnniPreparedBytes(cols); within a block, per group, 32 steps of two 16-bit inputs (step
// 4·j + m holds elements 8·j + m and 8·j + m + 4, the nibbles m and m + 4 of word j) with the
// block's tokens side by side, then the tokens' scales and their sums: 136 bytes per token and
// group.
constexpr int gemmBlockTokens = 6;
constexpr size_t groupBytesPerToken = 136;

} // namespace Kernels::Internal
