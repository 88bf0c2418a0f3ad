#pragma once

// The machine's physical cores: distinct (package, core) pairs of the CPUs, so hyper-threads of
// one core count once, capped by the CPUs this process can use; at least 1.
namespace PhysicalCores {
int count();
}
