// SPDX-License-Identifier: MIT
// What this process may use of the machine: the processors it may run on and the files it may
// have open at once; its standard descriptors.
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

// Keeps standard input, output and error taken, as careful tools do: one the program was started
// without (`<&-`) is opened on /dev/null, so that no file opened later takes its number and is
// read or written in its stead (a list opened as descriptor 0, then read again for a "-" entry).
// Each is opened against its use, input for writing and output for reading only, so that using
// it fails as on the closed descriptor (EBADF). To be called first thing in main.
void KeepStandardDescriptorsTaken();
// Whether the program was started without standard input: a command that read it then says so
// once more as it ends, as md5sum does when it cannot close it.
bool StandardInputWasClosed();

}  // namespace platform
