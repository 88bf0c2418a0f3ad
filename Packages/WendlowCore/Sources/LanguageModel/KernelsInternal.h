#pragma once

#include "Kernels.h"

namespace Kernels::Internal {

// Built by the SIMD translation units; call only after the CPU check.
const Set &avx2Set();
const Set &avx512Set();

} // namespace Kernels::Internal
