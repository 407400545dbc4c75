// SPDX-License-Identifier: MIT
// What this process may use of the machine: the processors it may run on and the files it may
// have open at once.
#pragma once

#include <cstddef>

namespace platform {

// The processors this process may run on, as its affinity says (taskset, cgroups' cpusets and
// containers narrow it; the machine's count does not); at least 1.
unsigned UsableProcessorCount();

// Raises this process's soft limit on open files to its hard limit, as many tools do: the soft
// limit is a default for old programs that pass descriptors to select(), which this one does not.
// Calling it again changes nothing.
void RaiseOpenFileLimit();

// How many more files this process may open now: its limit, less the descriptors already open.
// Very large where the system sets no such limit.
std::size_t OpenFilesLeft();

}  // namespace platform
