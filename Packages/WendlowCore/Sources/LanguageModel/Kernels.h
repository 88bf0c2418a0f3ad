#pragma once

#include "QuantizedMatrix.h"

// The inner loops of the forward pass, in one portable form and in SIMD forms compiled with
// per-function target attributes. Kernels::best() picks the widest set this CPU runs.
//
// Matrix-vector products read the input in a "prepared" order of the set's own (each kernel
// set lays out a group's 64 inputs to match the nibbles it extracts). Batched products work
// in the shared "nibble-major" order instead: within each group, position 8·i + j holds
// element 8·j + i, i.e. nibble i of word j. The SIMD sets dequantize weight panels in that
// order straight inside gemm(); the portable set dequantizes rows with dequantizeNibbleMajor()
// and multiplies them with OpenBLAS.
namespace Kernels {

// Tokens of one piece of a batch that prepareBatch() may lay out on its own (see Set).
constexpr int batchPieceTokens = 12;

struct Set
{
    const char *name;
    // x [cols] → prepared [cols] in this set's order and groupSums [cols/64] (sum of each group).
    void (*prepare)(const float *x, int cols, float *prepared, float *groupSums);
    // out[r] = Σ_k W[r][k] · x[k] for rowBegin <= r < rowEnd.
    void (*matvec)(const QuantizedMatrix &w, const float *prepared, const float *groupSums,
                   float *out, int rowBegin, int rowEnd);
    // Rows rowBegin..rowEnd-1 of W dequantized in nibble-major order into out [rows × cols].
    void (*dequantizeNibbleMajor)(const QuantizedMatrix &w, int rowBegin, int rowEnd, float *out);
    // A batch x [count × cols] (token after token) → packed [count × cols] in the order gemm()
    // of this set reads; done once per batch, then shared by every gemm() call on it. Pieces
    // of batchPieceTokens tokens (at offsets piece · batchPieceTokens · cols in x and packed)
    // may be prepared separately, on any thread, with the same result.
    void (*prepareBatch)(const float *x, int count, int cols, float *packed);
    // y[t · ldy + r] = Σ_k W[r][k] · x[t][k] for rowBegin <= r < rowEnd and every token t of
    // the prepared batch. Each token's sums run in a fixed order whatever the row block or the
    // batch size, so blocks may run on any thread and give the same bits.
    void (*gemm)(const QuantizedMatrix &w, int rowBegin, int rowEnd, const float *packed, int count,
                 float *y, int ldy);
    float (*dot)(const float *a, const float *b, int n);
    // y += a · x
    void (*axpy)(float a, const float *x, float *y, int n);
};

const Set &portable();
const Set *avx2();   // nullptr when the CPU lacks AVX2 and FMA
const Set *avx512(); // nullptr when the CPU lacks AVX-512 F/BW/DQ/VL
const Set &best();

// One row of W in natural element order (embedding lookups, tests).
void dequantizeRow(const QuantizedMatrix &w, int row, float *out);
void toNibbleMajor(const float *x, int cols, float *out);

} // namespace Kernels
