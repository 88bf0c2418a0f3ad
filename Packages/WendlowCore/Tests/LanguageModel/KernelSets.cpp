/*
 * Tabulates the kernel sets for the tests; portable comes from a reference, so it is never null
 * and needs no skip reason.
 */
#include "KernelSets.h"

QList<KernelSet> everyKernelSet()
{
    return {
        {"portable", &Kernels::portable(), nullptr},
        {"avx2", Kernels::avx2(), "this CPU lacks AVX2 or FMA"},
        {"avx2-integer", Kernels::avx2Integer(), "this CPU lacks AVX2 or FMA"},
        {"avx512", Kernels::avx512(), "this CPU lacks AVX-512 F, BW, DQ or VL"},
        {"avx512-vnni", Kernels::avx512Vnni(), "this CPU lacks AVX-512 F, BW, DQ, VL or VNNI"},
    };
}
