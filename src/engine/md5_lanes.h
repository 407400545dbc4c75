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

// What each kernel digests in a second with all its lanes busy, against the single-stream kernel
// (md5::CompressBlocks) on one message: relative[4] is 2.5 when the 4-lane kernel, all four lanes
// busy, digests 2.5 times the single stream's bytes. 0 where there is no kernel of that width.
struct LaneSpeeds {
    double relative[kMaxLanes + 1] = {};
    double RelativeSpeed(int lanes) const { return lanes >= 0 && lanes <= kMaxLanes ? relative[lanes] : 0; }
};

// This processor's speeds, measured on in-cache bytes in a few milliseconds (the best of many
// short samples, so that a busy machine does not skew them), once; ZORV_MD5_LANES=N leaves only
// the widths up to N. A kernel's worth differs too much between processors to be known in
// advance: on AMD Zen 3 the 4-lane SSE2 kernel pays from two busy lanes, on Zen 5 from three.
LaneSpeeds MeasureLaneSpeeds();
const LaneSpeeds& ThisProcessorsLaneSpeeds();

// The kernel width that digests most for `files` messages under way, each fed a piece at a time:
// 1 is the single-stream kernel, one message after the other; a width of W runs the messages W at
// a time, lanes without a message idle. While too few messages are under way to fill enough of a
// vector kernel's lanes, the single stream is the faster. Ties go to the narrower.
int ChooseLaneWidth(const LaneSpeeds& speeds, std::size_t files);

}  // namespace md5
