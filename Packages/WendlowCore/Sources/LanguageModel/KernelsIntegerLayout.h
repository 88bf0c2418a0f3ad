#pragma once

// The prepared forms of the integer sets (avx512-vnni, avx2-integer), which both read, so that
// the sets round and lay out their inputs alike. Inputs are rounded group by group to 16-bit
// integers: x ≈ scale · n with scale = max |x| / 32639 and |n| <= 32639, so n = 256 · high + low
// with both halves signed bytes. The group's sum is Σ scale · n, the sum of the rounded values
// (the bias term is then exact for the rounded inputs, which halves the error of centred weights
// against the true sum).
//
// 8-bit inputs would be one vpdpbusd per code byte, but their rounding (steps of max |x| / 127)
// moves the tiny model's logits by up to 2.7 and changes its greedy tokens; bfloat16 inputs
// still move them by 0.7. At 16 bits the products are as close as float32 sums.
#include "KernelsInternal.h"

#include <cstddef>

namespace Kernels::Internal {

constexpr float roundedRange = 32639.0f; // 127 · 256 + 127

// Matrix-vector form, per pair of groups (the pair's 64 code bytes; the low nibbles of a
// group's 32 code bytes are its even elements, the high nibbles its odd ones, four to a 32-bit
// lane): the high bytes of both groups' even elements (64 bytes, byte b of a group holding
// element 2b), their low bytes, the high and low bytes of the odd elements, and each lane's
// input scale (16 floats, lanes 0–7 the first group's). A missing second group is zero. The
// sums of all groups follow the last pair.
constexpr size_t pairBytes = 320;
inline size_t integerPreparedBytes(int cols)
{
    const size_t groups = static_cast<size_t>(cols) / 64;
    return roundUp64((groups + 1) / 2 * pairBytes + 4 * groups);
}

// Batched form: blocks of gemmBlockTokens tokens, the block from token t at
// t · integerPreparedBytes(cols); within a block, per group, 32 steps of two 16-bit inputs (step
// 4·j + m holds elements 8·j + m and 8·j + m + 4, the nibbles m and m + 4 of word j) with the
// block's tokens side by side, then the tokens' scales and their sums: 136 bytes per token and
// group.
constexpr int gemmBlockTokens = 6;
constexpr size_t groupBytesPerToken = 136;

} // namespace Kernels::Internal
