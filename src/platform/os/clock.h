// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32 (Windows GetTickCount).
std::uint32_t GetTickCount();

// Nanoseconds of a monotonic clock, and of the processor time the calling thread has used
// (in the system's calls too): together they tell whether a thread works or waits.
std::int64_t MonotonicNanoseconds();
std::int64_t ThreadCpuNanoseconds();

}  // namespace platform
