#pragma once

// The prepared forms of the integer sets (avx512-vnni, avx2-integer), which both read, so that
// the sets round and lay out their inputs alike, and the loops both run their kernels in. Inputs are rounded group by group to 16-bit
// integers: x ≈ scale · n with scale = max |x| / 32639 and |n| <= 32639, so n = 256 · high + low
// with both halves signed bytes. The group's sum is Σ scale · n, the sum of the rounded values
// (the bias term is then exact for the rounded inputs, which halves the error of centred weights
// against the true sum).
//
// 8-bit inputs would be one vpdpbusd per code byte, but their rounding (steps of max |x| / 127)
// moves the tiny model's logits by up to 2.7 and changes its greedy tokens; bfloat16 inputs
// still move them by 0.7. At 16 bits the products are as close as float32 sums.
#include "KernelsInternal.h"
#include "QuantizedMatrix.h"

#include <algorithm>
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

// An integer set's batched product: a tile of tileRows weight rows is unpacked panelGroups
// groups at a time into a panel, and multiply[T - 1] multiplies the panel with a block of
// T <= gemmBlockTokens tokens: y[t · ldy + row] (+)= Σ over the panel's groups for the tile's
// first `rows` rows (fewer at the end of a matrix), x at the block's inputs of the panel's first
// group.
struct PanelKernels
{
    int tileRows;
    int panelGroups;
    void (*unpack)(const QuantizedMatrix &w, int r0, int rows, int g0, int count, unsigned char *panel);
    void (*const *multiply)(const unsigned char *x, const unsigned char *panel, int groups, float *y, int ldy,
                            int rows, bool accumulate);
};
// Rows first .. first + lanes - 1 (lanes <= 16) of a tile of `rows` rows from row r0, those past
// the tile's end repeating its last row, for unpacking into a panel: their codes, scales and
// biases.
struct PanelRows
{
    const unsigned char *codes[16], *scales[16], *biases[16];
};
inline PanelRows panelRowsOf(const QuantizedMatrix &w, int r0, int rows, int first, int lanes)
{
    PanelRows panelRows;
    const size_t scaleBytes = static_cast<size_t>(w.groups()) * 2;
    for (int lane = 0; lane < lanes; ++lane) {
        const int row = r0 + std::min(first + lane, rows - 1);
        panelRows.codes[lane] = w.rowPacked(row);
        panelRows.scales[lane] = w.scales + row * scaleBytes;
        panelRows.biases[lane] = w.biases + row * scaleBytes;
    }
    return panelRows;
}
// Group g's scales and biases of the rows as floats: scales[lane], biases[lane].
inline void panelScales(const PanelRows &panelRows, int lanes, int g, float *scales, float *biases)
{
    for (int lane = 0; lane < lanes; ++lane) {
        scales[lane] = QuantizedMatrix::bf16At(panelRows.scales[lane], g);
        biases[lane] = QuantizedMatrix::bf16At(panelRows.biases[lane], g);
    }
}

// The set's gemm over rows rowBegin .. rowEnd - 1 with panel (room for panelGroups groups), the
// next panel's and the next tile's weights fetched while one is multiplied.
void gemmByPanels(const PanelKernels &kernels, unsigned char *panel, const QuantizedMatrix &w, int rowBegin,
                  int rowEnd, const void *packed, int count, float *y, int ldy);

// An integer set's matvecTokens: rows[T - 1] multiplies rows rowBegin .. rowEnd - 1 with T of
// the tokens at once (T <= integerTokensAtOnce), their codes taken apart once; blocks of rows
// small enough to stay in the core's cache run every token in turn, the first fetching them from
// memory.
constexpr int integerTokensAtOnce = 3;
using TokenRows = void (*)(const QuantizedMatrix &w, const unsigned char *const *prepared, float *const *out,
                           int rowBegin, int rowEnd);
void matvecTokensInRuns(const TokenRows *rows, const QuantizedMatrix &w, const void *input, int count, float *y,
                        int ldy, int rowBegin, int rowEnd);

} // namespace Kernels::Internal
