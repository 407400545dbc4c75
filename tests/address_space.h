// SPDX-License-Identifier: MIT
// For tests that limit the address space (RLIMIT_AS) so that a thread's stack cannot be mapped.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;  // it reserves terabytes: no address-space limit can hold
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// The address space this process has mapped, in bytes.
inline rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}

// Limits the address space to what is mapped now and `more` bytes: false where it cannot.
inline bool LimitAddressSpace(rlim_t more) {
    rlimit limit{};
    limit.rlim_cur = MappedBytes() + more;
    limit.rlim_max = RLIM_INFINITY;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}
