// The batched product y = x · Wᵀ of the avx2-integer set, the avx512-vnni set's batched product
// on half as many rows at a time: a tile of 16 weight rows is unpacked 16 groups at a time
// into a panel of 16-bit codes (per step of two inputs, 16 rows × 2 codes) with the rows'
// scales and biases, and a register-blocked kernel multiplies it with up to 6 tokens at a time:
// 12 integer sums per step (vpmaddwd and vpaddd, the token's two inputs broadcast), turned into
// floats and scaled once per group with the float steps of the avx512-vnni set, so that both
// give the same bits. The prepared batch is the avx512-vnni set's.
#include "Kernels.h"
#include "KernelsAvx2Integer.h"
#include "KernelsInternal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Kernels::Internal {

namespace {

constexpr int tileRows = 16;
constexpr int blockTokens = gemmBlockTokens;
static_assert(batchPieceTokens % blockTokens == 0, "pieces of a batch hold whole blocks");
constexpr int panelGroups = 16; // 35 KB: more groups a panel measured faster, up to 16
// Per group: 32 steps × 16 rows × 2 codes of 16 bits, then 16 scales and 16 biases.
constexpr int steps = 32;
constexpr int panelCodeBytes = steps * tileRows * 4;
constexpr int panelGroupBytes = panelCodeBytes + 2 * tileRows * 4;

// Rows r0 .. r0+rows-1 of W, groups g0 .. g0+count-1 → panel. Rows past the end repeat the
// last row, so the kernel may run all 16 lanes.
WENDLOW_AVX2 void unpackPanel(const QuantizedMatrix &w, int r0, int rows, int g0, int count, unsigned char *panel)
{
    const __m256i nibbles = _mm256_set1_epi32(0x000F000F);
    for (int h = 0; h < 2; ++h) {
        const PanelRows panelRows = panelRowsOf(w, r0, rows, 8 * h, 8);
        for (int i = 0; i < count; ++i) {
            const int g = g0 + i;
            unsigned char *group = panel + i * panelGroupBytes;
            float *scales = reinterpret_cast<float *>(group + panelCodeBytes);
            panelScales(panelRows, 8, g, scales + 8 * h, scales + tileRows + 8 * h);
            __m256i words[8];
            transposeGroup(panelRows.codes, g * 32, words);
            for (int j = 0; j < 8; ++j) {
                // Nibbles m and m + 4 of word j of 8 rows.
                for (int m = 0; m < 4; ++m)
                    _mm256_store_si256(reinterpret_cast<__m256i *>(group + (4 * j + m) * 64 + 32 * h),
                                       _mm256_and_si256(_mm256_srli_epi32(words[j], 4 * m), nibbles));
            }
        }
    }
}

// The integer sums of one group for T tokens and 16 rows: 32 steps of two weight vectors and T
// broadcast input pairs.
template <int T>
WENDLOW_AVX2 inline void groupSums(const unsigned char *inputs, const unsigned char *group, __m256i (&sum)[T][2])
{
#pragma GCC unroll 6
    for (int t = 0; t < T; ++t) {
        sum[t][0] = _mm256_setzero_si256();
        sum[t][1] = _mm256_setzero_si256();
    }
#pragma GCC unroll 32
    for (int step = 0; step < steps; ++step) {
        const __m256i w0 = _mm256_load_si256(reinterpret_cast<const __m256i *>(group + step * 64));
        const __m256i w1 = _mm256_load_si256(reinterpret_cast<const __m256i *>(group + step * 64 + 32));
#pragma GCC unroll 6
        for (int t = 0; t < T; ++t) {
            int two;
            std::memcpy(&two, inputs + (step * T + t) * 4, 4);
            const __m256i v = _mm256_set1_epi32(two);
            sum[t][0] = _mm256_add_epi32(sum[t][0], _mm256_madd_epi16(w0, v));
            sum[t][1] = _mm256_add_epi32(sum[t][1], _mm256_madd_epi16(w1, v));
            // Integer sums may be regrouped freely, and the compiler would otherwise keep every
            // product of the group alive to add them as a tree: the sums stay in registers.
            asm("" : "+x"(sum[t][0]), "+x"(sum[t][1]));
        }
    }
}

// y[t · ldy + lane] (+)= Σ over the panel's groups of T tokens' products with 16 rows, for the
// first `lanes` rows (fewer at the end of a matrix). x points at the first group's inputs. The
// float sums stay in a small buffer that each group updates once.
template <int T>
WENDLOW_AVX2 void multiplyPanel(const unsigned char *x, const unsigned char *panel, int groups, float *y, int ldy,
                                int lanes, bool accumulate)
{
    const __m256i rowMask[2] = {firstLanes(lanes), firstLanes(lanes - 8)};
    alignas(32) float c[T][tileRows];
    for (int t = 0; t < T; ++t) {
        for (int h = 0; h < 2; ++h) {
            const float *row = y + static_cast<size_t>(t) * ldy + 8 * h;
            _mm256_store_ps(c[t] + 8 * h, accumulate ? _mm256_maskload_ps(row, rowMask[h]) : _mm256_setzero_ps());
        }
    }
    for (int i = 0; i < groups; ++i) {
        const unsigned char *inputs = x + i * groupBytesPerToken * T;
        const unsigned char *group = panel + i * panelGroupBytes;
        __m256i sum[T][2];
        groupSums<T>(inputs, group, sum);
        const float *inputScales = reinterpret_cast<const float *>(inputs + steps * 4 * T);
        const float *inputSums = inputScales + T;
        const float *scales = reinterpret_cast<const float *>(group + panelCodeBytes);
#pragma GCC unroll 6
        for (int t = 0; t < T; ++t) {
            const __m256 inputScale = _mm256_set1_ps(inputScales[t]);
            const __m256 inputSum = _mm256_set1_ps(inputSums[t]);
#pragma GCC unroll 2
            for (int h = 0; h < 2; ++h) {
                __m256 v = _mm256_fmadd_ps(_mm256_cvtepi32_ps(sum[t][h]),
                                           _mm256_mul_ps(_mm256_load_ps(scales + 8 * h), inputScale),
                                           _mm256_load_ps(c[t] + 8 * h));
                v = _mm256_fmadd_ps(_mm256_load_ps(scales + tileRows + 8 * h), inputSum, v);
                _mm256_store_ps(c[t] + 8 * h, v);
            }
        }
    }
    for (int t = 0; t < T; ++t) {
        for (int h = 0; h < 2; ++h)
            _mm256_maskstore_ps(y + static_cast<size_t>(t) * ldy + 8 * h, rowMask[h], _mm256_load_ps(c[t] + 8 * h));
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

WENDLOW_AVX2 void prepareBatchAvx2Integer(const float *x, int count, int cols, void *packed)
{
    const int groups = cols / 64;
    const size_t tokenBytes = integerPreparedBytes(cols);
    alignas(32) int32_t twos[steps];
    for (int first = 0; first < count; first += blockTokens) {
        const int T = std::min(blockTokens, count - first);
        unsigned char *block = static_cast<unsigned char *>(packed) + first * tokenBytes;
        for (int t = 0; t < T; ++t) {
            for (int g = 0; g < groups; ++g) {
                const RoundedGroupAvx2 rounded = roundGroupAvx2(x + static_cast<size_t>(first + t) * cols + g * 64);
                // Step 4·j + m: element 8·j + m in the low half, 8·j + m + 4 in the high half.
                for (int j = 0; j < 8; ++j) {
                    const __m256i n = rounded.values[j];
                    const __m128i low = _mm_and_si128(_mm256_castsi256_si128(n), _mm_set1_epi32(0xFFFF));
                    const __m128i high = _mm_slli_epi32(_mm256_extracti128_si256(n, 1), 16);
                    _mm_store_si128(reinterpret_cast<__m128i *>(twos + 4 * j), _mm_or_si128(low, high));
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

WENDLOW_AVX2 void gemmAvx2Integer(const QuantizedMatrix &w, int rowBegin, int rowEnd, const void *packed, int count,
                                  float *y, int ldy)
{
    alignas(32) unsigned char panel[panelGroups * panelGroupBytes];
    gemmByPanels({tileRows, panelGroups, unpackPanel, kernelFor.data()}, panel, w, rowBegin, rowEnd, packed, count, y,
                 ldy);
}

} // namespace Kernels::Internal
