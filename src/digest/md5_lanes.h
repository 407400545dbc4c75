// SPDX-License-Identifier: MIT
// MD5 of several messages at once: the same steps on each lane of a vector register, each lane
// its own message (a multi-buffer kernel). One message is one dependency chain and cannot go
// faster than the single-stream kernel; independent messages, such as the files of a checksum
// list, fill the lanes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace md5 {

inline constexpr int kMaxLanes = 16;

// The lanes' states word by word: words[0][lane] is lane's A, words[3][lane] its D.
struct LaneStates {
    alignas(64) std::uint32_t words[4][kMaxLanes];
};

// Compresses `count` whole 64-byte blocks in each of the kernel's lanes: lane i reads its blocks
// from blocks[i] on. Every lane takes part; a lane without a message of its own is given any
// readable bytes, and its state is ignored.
using LaneKernel = void (*)(LaneStates& states, const std::uint8_t* const blocks[], std::size_t count);

struct LaneKernelInfo {
    int lanes;  // 1 for the portable kernel, 4 (SSE2), 8 (AVX2) or 16 (AVX-512F)
    LaneKernel kernel;
    const char* name;
};

// The widest kernel this processor runs. ZORV_MD5_LANES=1, 4, 8 or 16 asks for another (one the
// processor lacks is refused and the widest is used).
LaneKernelInfo BestLaneKernel();
// The kernel of that many lanes, where this build and processor have it; lanes 0 otherwise.
LaneKernelInfo LaneKernelOfWidth(int lanes);

}  // namespace md5
