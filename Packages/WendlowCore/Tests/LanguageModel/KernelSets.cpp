#include "KernelSets.h"

QList<const Kernels::Set *> everyKernelSet()
{
    QList<const Kernels::Set *> sets{&Kernels::portable()};
    for (const Kernels::Set *set : {Kernels::avx2(), Kernels::avx512(), Kernels::avx512Vnni()}) {
        if (set)
            sets << set;
    }
    return sets;
}
