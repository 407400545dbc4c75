// SPDX-License-Identifier: MIT
#include <windows.h>

#include <bitset>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/os/process_limits.h"

namespace platform {

unsigned UsableProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * CHAR_BIT>(process).count());
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

// Handles have no per-process limit worth the name on Windows (about 16 million).
void RaiseOpenFileLimit() {}

std::size_t OpenFilesLeft() { return SIZE_MAX / 2; }

// Nothing to keep: files are opened as handles, which no later open takes as a standard one, and
// the C runtime holds descriptors 0 to 2 taken (as devices without a handle) when the program
// starts without them.
void KeepStandardDescriptorsTaken() {}

bool StandardInputWasClosed() { return false; }

}  // namespace platform
