#pragma once

#include "QuantizedMatrix.h"

#include <cstddef>

// The inner loops of the forward pass, in one portable form and in SIMD forms compiled with
// per-function target attributes. Kernels::best() picks the fastest set this CPU runs, in the
// order avx512-vnni, avx512, avx2-integer, avx2, portable.
//
// Products read their inputs in a "prepared" form of the set's own: the float sets lay out a
// group's 64 inputs to match the nibbles they extract, the integer sets round each group of
// inputs to 16-bit integers with one scale and multiply them with the 4-bit codes directly
// (for one group, Σ w·x = scale·Σ q·x + bias·Σ x). A prepared form holds the sum of each group
// for the bias term. The portable set dequantizes rows in the shared "nibble-major" order
// (within each group, position 8·i + j holds element 8·j + i, i.e. nibble i of word j) with
// dequantizeNibbleMajor() and multiplies batches with OpenBLAS.
namespace Kernels {

// Tokens of one piece of a batch that prepareBatch() may lay out on its own (see Set).
constexpr int batchPieceTokens = 12;

struct Set
{
    const char *name;
    // Bytes of the prepared form of one token of cols inputs (cols a multiple of 64); a batch
    // of count tokens takes count times as many. A multiple of 64.
    size_t (*preparedBytes)(int cols);
    // x [cols] → prepared.
    void (*prepare)(const float *x, int cols, void *prepared);
    // out[r] = Σ_k W[r][k] · x[k] for rowBegin <= r < rowEnd.
    void (*matvec)(const QuantizedMatrix &w, const void *prepared, float *out, int rowBegin, int rowEnd);
    // Rows rowBegin..rowEnd-1 of W dequantized in nibble-major order into out [rows × cols].
    void (*dequantizeNibbleMajor)(const QuantizedMatrix &w, int rowBegin, int rowEnd, float *out);
    // A batch x [count × cols] (token after token) → packed, in the form gemm() of this set
    // reads; done once per batch, then shared by every gemm() call on it. Pieces of
    // batchPieceTokens tokens (the piece from token t at t · cols in x and at
    // t · preparedBytes(cols) in packed) may be prepared separately, on any thread, with the
    // same result. Each token's inputs are rounded exactly as prepare() rounds them.
    void (*prepareBatch)(const float *x, int count, int cols, void *packed);
    // y[t · ldy + r] = Σ_k W[r][k] · x[t][k] for rowBegin <= r < rowEnd and every token t of
    // the prepared batch. Each token's sums run in a fixed order whatever the row block or the
    // batch size, so blocks may run on any thread and give the same bits.
    void (*gemm)(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count,
                 float *y, int ldy);
    // The matrix-vector product of several tokens at once, for a pass that checks proposed
    // tokens: the inputs prepared token by token with prepare() (token t at
    // t · preparedBytes(cols)), y[t · ldy + r] for rowBegin <= r < rowEnd, each the same bits
    // matvec() gives that token alone. Each block of rows is read from memory once for all the
    // tokens.
    void (*matvecTokens)(const QuantizedMatrix &w, const void *prepared, int count, float *y, int ldy, int rowBegin,
                         int rowEnd);
    // Attention of `group` query heads sharing one key/value head, over `positions` keys and
    // values stored one after another (dim floats each). scores[g · stride + p] =
    // scale · (q_g · key_p), q holding the heads one after another.
    void (*scores)(const float *q, int group, const float *keys, int positions, int dim, float scale,
                   float *scores, int stride);
    // out_g = Σ_p weights[g · stride + p] · value_p, summed in the order of the positions.
    void (*weightedSum)(const float *weights, int stride, int group, const float *values, int positions, int dim,
                        float *out);
    // row = exp(row - max row) / Σ exp(row - max row)
    void (*softmax)(float *row, int n);
    // gate[i] = silu(gate[i]) · up[i], silu(x) = x / (1 + exp(-x))
    void (*gatedSilu)(float *gate, const float *up, int n);
};

const Set &portable();
const Set *avx2();       // nullptr when the CPU lacks AVX2 and FMA
const Set *avx512();     // nullptr when the CPU lacks AVX-512 F/BW/DQ/VL
const Set *avx512Vnni(); // nullptr when the CPU also lacks AVX-512 VNNI
const Set *avx2Integer(); // nullptr when the CPU lacks AVX2 and FMA
const Set &best();

// One row of W in natural element order (embedding lookups, tests).
void dequantizeRow(const QuantizedMatrix &w, int row, float *out);
void toNibbleMajor(const float *x, int cols, float *out);

} // namespace Kernels
