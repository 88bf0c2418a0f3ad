// The batched product y = x · Wᵀ of the integer set, straight from the 4-bit codes: a tile of
// 32 weight rows is unpacked a few groups at a time into a panel of 16-bit codes (per step of
// two inputs, 32 rows × 2 codes) with the rows' scales and biases, and a register-blocked
// kernel multiplies it with up to 6 tokens at a time: 12 integer sums per step (vpdpwssd, the
// token's two inputs broadcast), turned into floats and scaled once per group.
#include "Kernels.h"
#include "KernelsAvx512Vnni.h"
#include "KernelsInternal.h"

#include <array>
#include <utility>

namespace Kernels::Internal {

namespace {

constexpr int tileRows = 32;
constexpr int blockTokens = gemmBlockTokens;
static_assert(batchPieceTokens % blockTokens == 0, "pieces of a batch hold whole blocks");
constexpr int panelGroups = 4;
// Per group: 32 steps × 32 rows × 2 codes of 16 bits, then 32 scales and 32 biases.
constexpr int steps = 32;
constexpr int panelCodeBytes = steps * tileRows * 4;
constexpr int panelGroupBytes = panelCodeBytes + 2 * tileRows * 4;

// The eight words of one group in 16 rows (rows[i] for lane i) → words[j] holds word j of
// each row: rows i and i + 8 share a register, and an 8 × 8 transpose works on both halves.
WENDLOW_AVX512_VNNI inline void transposeGroup(const unsigned char *const *rows, int offset, __m512i words[8])
{
    __m512i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = _mm512_inserti64x4(
            _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[i] + offset))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[i + 8] + offset)), 1);
    const __m512i t0 = _mm512_unpacklo_epi32(r[0], r[1]), t1 = _mm512_unpackhi_epi32(r[0], r[1]);
    const __m512i t2 = _mm512_unpacklo_epi32(r[2], r[3]), t3 = _mm512_unpackhi_epi32(r[2], r[3]);
    const __m512i t4 = _mm512_unpacklo_epi32(r[4], r[5]), t5 = _mm512_unpackhi_epi32(r[4], r[5]);
    const __m512i t6 = _mm512_unpacklo_epi32(r[6], r[7]), t7 = _mm512_unpackhi_epi32(r[6], r[7]);
    // Within each 128-bit lane of u[j]: word j (lanes 0 and 2 of the 256-bit half) or word
    // j + 4 (lanes 1 and 3) of four rows.
    const __m512i u[8] = {_mm512_unpacklo_epi64(t0, t2), _mm512_unpackhi_epi64(t0, t2),
                          _mm512_unpacklo_epi64(t1, t3), _mm512_unpackhi_epi64(t1, t3),
                          _mm512_unpacklo_epi64(t4, t6), _mm512_unpackhi_epi64(t4, t6),
                          _mm512_unpacklo_epi64(t5, t7), _mm512_unpackhi_epi64(t5, t7)};
    // Word j of rows 0–3, 4–7, 8–11, 12–15: 128-bit lanes 0 and 2 of u[j] and of u[j + 4];
    // word j + 4: their lanes 1 and 3.
    const __m512i first = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
    const __m512i second = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
    for (int j = 0; j < 4; ++j) {
        const __m512i a = _mm512_permutex2var_epi64(u[j], first, u[j + 4]);
        const __m512i b = _mm512_permutex2var_epi64(u[j], second, u[j + 4]);
        words[j] = a;
        words[j + 4] = b;
    }
}

// Rows r0 .. r0+rows-1 of W, groups g0 .. g0+count-1 → panel. Rows past the end repeat the
// last row, so the kernel may run all 32 lanes.
WENDLOW_AVX512_VNNI void unpackPanel(const QuantizedMatrix &w, int r0, int rows, int g0, int count, unsigned char *panel)
{
    const __m512i nibbles = _mm512_set1_epi32(0x000F000F);
    for (int h = 0; h < 2; ++h) {
        const PanelRows panelRows = panelRowsOf(w, r0, rows, 16 * h, 16);
        for (int i = 0; i < count; ++i) {
            const int g = g0 + i;
            unsigned char *group = panel + i * panelGroupBytes;
            float *scales = reinterpret_cast<float *>(group + panelCodeBytes);
            panelScales(panelRows, 16, g, scales + 16 * h, scales + tileRows + 16 * h);
            __m512i words[8];
            transposeGroup(panelRows.codes, g * 32, words);
            for (int j = 0; j < 8; ++j) {
                // Nibbles m and m + 4 of word j of 16 rows.
                for (int m = 0; m < 4; ++m)
                    _mm512_store_si512(group + (4 * j + m) * 128 + 64 * h,
                                       _mm512_and_si512(_mm512_srli_epi32(words[j], 4 * m), nibbles));
            }
        }
    }
}

// The integer sums of one group for T tokens and 32 rows: 32 steps of two weight vectors and T
// broadcast input pairs.
template <int T>
WENDLOW_AVX512_VNNI inline void groupSums(const unsigned char *inputs, const unsigned char *group, __m512i (&sum)[T][2])
{
#pragma GCC unroll 6
    for (int t = 0; t < T; ++t) {
        sum[t][0] = _mm512_setzero_si512();
        sum[t][1] = _mm512_setzero_si512();
    }
#pragma GCC unroll 32
    for (int step = 0; step < steps; ++step) {
        const __m512i w0 = _mm512_load_si512(group + step * 128);
        const __m512i w1 = _mm512_load_si512(group + step * 128 + 64);
#pragma GCC unroll 6
        for (int t = 0; t < T; ++t) {
            int two;
            std::memcpy(&two, inputs + (step * T + t) * 4, 4);
            const __m512i v = _mm512_set1_epi32(two);
            sum[t][0] = _mm512_dpwssd_epi32(sum[t][0], w0, v);
            sum[t][1] = _mm512_dpwssd_epi32(sum[t][1], w1, v);
        }
    }
}

// y[t · ldy + lane] (+)= Σ over the panel's groups of T tokens' products with 32 rows, for the
// first `rows` rows (fewer at the end of a matrix). x points at the first group's inputs. The
// float sums stay in a small buffer that each group updates once.
template <int T>
WENDLOW_AVX512_VNNI void multiplyPanel(const unsigned char *x, const unsigned char *panel, int groups, float *y,
                                       int ldy, int rows, bool accumulate)
{
    const __mmask16 lowRows = laneMask16(rows), highRows = laneMask16(rows - 16);
    alignas(64) float c[T][tileRows];
    for (int t = 0; t < T; ++t) {
        _mm512_store_ps(c[t], accumulate ? _mm512_maskz_loadu_ps(lowRows, y + static_cast<size_t>(t) * ldy)
                                         : _mm512_setzero_ps());
        _mm512_store_ps(c[t] + 16, accumulate ? _mm512_maskz_loadu_ps(highRows, y + static_cast<size_t>(t) * ldy + 16)
                                              : _mm512_setzero_ps());
    }
    for (int i = 0; i < groups; ++i) {
        const unsigned char *inputs = x + i * groupBytesPerToken * T;
        const unsigned char *group = panel + i * panelGroupBytes;
        __m512i sum[T][2];
        groupSums<T>(inputs, group, sum);
        const float *inputScales = reinterpret_cast<const float *>(inputs + steps * 4 * T);
        const float *inputSums = inputScales + T;
        const float *scales = reinterpret_cast<const float *>(group + panelCodeBytes);
#pragma GCC unroll 6
        for (int t = 0; t < T; ++t) {
            const __m512 inputScale = _mm512_set1_ps(inputScales[t]);
            const __m512 inputSum = _mm512_set1_ps(inputSums[t]);
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
                __m512 v = _mm512_fmadd_ps(_mm512_cvtepi32_ps(sum[t][h]),
                                           _mm512_mul_ps(_mm512_load_ps(scales + 16 * h), inputScale),
                                           _mm512_load_ps(c[t] + 16 * h));
                v = _mm512_fmadd_ps(_mm512_load_ps(scales + tileRows + 16 * h), inputSum, v);
                _mm512_store_ps(c[t] + 16 * h, v);
            }
        }
    }
    for (int t = 0; t < T; ++t) {
        _mm512_mask_storeu_ps(y + static_cast<size_t>(t) * ldy, lowRows, _mm512_load_ps(c[t]));
        _mm512_mask_storeu_ps(y + static_cast<size_t>(t) * ldy + 16, highRows, _mm512_load_ps(c[t] + 16));
    }
}

using PanelKernel = void (*)(const unsigned char *, const unsigned char *, int, float *, int, int, bool);

template <int... T>
constexpr auto panelKernels(std::integer_sequence<int, T...>)
{
    return std::array<PanelKernel, sizeof...(T)>{multiplyPanel<T + 1>...};
}

constexpr auto kernelFor = panelKernels(std::make_integer_sequence<int, blockTokens>());

} // namespace

WENDLOW_AVX512_VNNI void prepareBatchVnni(const float *x, int count, int cols, void *packed)
{
    const int groups = cols / 64;
    const size_t tokenBytes = integerPreparedBytes(cols);
    // Of 32 elements, those at nibble m and m + 4 of words 0–3 (see the layout).
    const __m512i nibbleM = _mm512_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    const __m512i nibbleM4 = _mm512_add_epi32(nibbleM, _mm512_set1_epi32(4));
    alignas(64) int32_t twos[steps];
    for (int first = 0; first < count; first += blockTokens) {
        const int T = std::min(blockTokens, count - first);
        unsigned char *block = static_cast<unsigned char *>(packed) + first * tokenBytes;
        for (int t = 0; t < T; ++t) {
            for (int g = 0; g < groups; ++g) {
                const RoundedGroup rounded = roundGroup(x + static_cast<size_t>(first + t) * cols + g * 64);
                for (int half = 0; half < 2; ++half) {
                    const __m512i a = rounded.values[2 * half], b = rounded.values[2 * half + 1];
                    const __m512i low = _mm512_and_si512(_mm512_permutex2var_epi32(a, nibbleM, b), _mm512_set1_epi32(0xFFFF));
                    const __m512i high = _mm512_slli_epi32(_mm512_permutex2var_epi32(a, nibbleM4, b), 16);
                    _mm512_store_si512(twos + 16 * half, _mm512_or_si512(low, high));
                }
                unsigned char *out = block + g * groupBytesPerToken * T;
                for (int step = 0; step < steps; ++step)
                    std::memcpy(out + (step * T + t) * 4, twos + step, 4);
                float *scales = reinterpret_cast<float *>(out + steps * 4 * T);
                scales[t] = rounded.scale;
                scales[T + t] = rounded.sum;
            }
        }
    }
}

WENDLOW_AVX512_VNNI void gemmVnni(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count,
                                  float *y, int ldy)
{
    alignas(64) unsigned char panel[panelGroups * panelGroupBytes];
    gemmByPanels({tileRows, panelGroups, unpackPanel, kernelFor.data()}, panel, w, rowBegin, rowEnd, packed, count, y,
                 ldy);
}

} // namespace Kernels::Internal
