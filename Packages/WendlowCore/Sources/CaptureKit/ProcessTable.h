#pragma once

#include <QtGlobal>

#include <optional>

// The kernel's process table (/proc).
namespace ProcessTable {

// The parent of a process, or none when the process is gone or cannot be read.
std::optional<qint32> parent(qint32 pid);

} // namespace ProcessTable
