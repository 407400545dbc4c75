// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 2^32 (Windows GetTickCount).
std::uint32_t GetTickCount();

}  // namespace platform
