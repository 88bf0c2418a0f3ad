#pragma once

// Fetching weights ahead of the kernels that read them, shared by the SIMD translation units and
// the attention's walk over the cached keys and values.
// Only _mm_prefetch, which every x86-64 CPU runs: these compile without a target attribute and
// inline into the kernels of every set.
#include "QuantizedMatrix.h"

#include <xmmintrin.h>

#include <cstddef>

namespace Kernels::Internal {

template <auto Hint = _MM_HINT_T0>
inline void prefetchBytes(const void *begin, size_t bytes)
{
    const char *at = static_cast<const char *>(begin);
    for (size_t i = 0; i < bytes; i += 64)
        _mm_prefetch(at + i, Hint);
}

// The codes and scales of rows r .. r + R - 1 of W, and the codes of the rows `ahead` further on
// (null when ahead is 0), whose scales and biases rowBlockOf() fetches into the cache at once:
// the hardware prefetcher alone does not follow the jump from one block of rows to the next.
template <int R>
struct RowBlock
{
    const unsigned char *codes[R];
    const unsigned char *scales[R];
    const unsigned char *next;
};

template <int R>
inline RowBlock<R> rowBlockOf(const QuantizedMatrix &w, int r, int ahead)
{
    const size_t scaleBytes = static_cast<size_t>(w.groups()) * 2;
    RowBlock<R> rows;
#pragma GCC unroll 8
    for (int k = 0; k < R; ++k) {
        rows.codes[k] = w.rowPacked(r + k);
        rows.scales[k] = w.scales + (r + k) * scaleBytes;
    }
    rows.next = ahead ? w.rowPacked(r + ahead) : nullptr;
    if (rows.next) {
        prefetchBytes(w.scales + (r + ahead) * scaleBytes, R * scaleBytes);
        prefetchBytes(w.biases + (r + ahead) * scaleBytes, R * scaleBytes);
    }
    return rows;
}

// Asks for rows r0 .. r0+rows-1, groups g0 .. g0+count-1 (codes, scales, biases) to be fetched
// into the cache, so the next panel's unpacking does not wait on memory.
inline void prefetchPanel(const QuantizedMatrix &w, int r0, int rows, int g0, int count)
{
    const size_t groups = w.groups();
    for (int r = r0; r < r0 + rows; ++r) {
        const unsigned char *codes = w.rowPacked(r) + g0 * 32;
        for (int offset = 0; offset < count * 32; offset += 64)
            _mm_prefetch(reinterpret_cast<const char *>(codes + offset), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(codes + count * 32 - 1), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(w.scales + (r * groups + g0) * 2), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(w.biases + (r * groups + g0) * 2), _MM_HINT_T0);
    }
}

// Asks for slice `part` of `parts` of the bytes [begin, end) to be fetched into the second-level
// cache.
inline void prefetchSlice(const unsigned char *begin, const unsigned char *end, int part, int parts)
{
    const size_t bytes = static_cast<size_t>(end - begin);
    const size_t from = bytes * part / parts, to = bytes * (part + 1) / parts;
    for (size_t offset = from; offset < to; offset += 64)
        _mm_prefetch(reinterpret_cast<const char *>(begin + offset), _MM_HINT_T1);
}

} // namespace Kernels::Internal
