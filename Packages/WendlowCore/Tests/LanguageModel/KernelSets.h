#pragma once

#include "LanguageModel/Kernels.h"

#include <QList>
#include <QMetaType>
#include <QTest>

// A kernel set by name, for the rows of the kernel tests. set is null where this CPU cannot run
// it: its rows are made all the same, and skipped, saying what the CPU lacks.
struct KernelSet
{
    const char *name = nullptr;
    const Kernels::Set *set = nullptr;
    const char *lacking = nullptr;
};
Q_DECLARE_METATYPE(KernelSet)

// Every kernel set, the portable one first, whether this CPU runs it or not.
QList<KernelSet> everyKernelSet();

// QFETCH of a KernelSet column into a `const Kernels::Set *` of the same name; the row is
// skipped where this CPU cannot run the set.
#define QFETCH_KERNEL_SET(name)                                                                     \
    const KernelSet name##Row = *static_cast<KernelSet *>(QTest::qData(#name, qMetaTypeId<KernelSet>())); \
    if (!name##Row.set)                                                                             \
        QSKIP(name##Row.lacking);                                                                   \
    const Kernels::Set *name = name##Row.set
