// SPDX-License-Identifier: MIT
#include "engine/md5_lanes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/md5_constants.h"
#include "engine/md5_kernels.h"

namespace md5 {
namespace {

// One message a lane: the scalar kernel on each, where vectors are not to be had.
void CompressLanesPortable(LaneStates& states, const std::uint8_t* const blocks[], std::size_t count) {
    // The lanes' states are stored word by word, so lane 0 is a column; it is gathered into the A,
    // B, C, D order the scalar kernel takes, then scattered back. The other lanes are left
    // untouched.
    std::uint32_t state[4] = {states.words[0][0], states.words[1][0], states.words[2][0], states.words[3][0]};
    CompressBlocksScalar(state, blocks[0], count);
    for (int w = 0; w < 4; ++w) states.words[w][0] = state[w];
}

}  // namespace
}  // namespace md5

#if defined(__GNUC__) && defined(__x86_64__)

namespace md5 {
namespace {

std::uint32_t LoadLittleEndian(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);  // x86 is little-endian, as MD5's words are
    return word;
}

}  // namespace
}  // namespace md5

// The kernel for one vector width, written once with GCC's vector extensions: each operation
// works on all lanes. The 64 steps are unrolled, so that every step's rotation, function and
// word are constants; the message words of each block are gathered lane by lane.
#define MD5_DEFINE_LANE_KERNEL(Name, Lanes, Target)                                                         \
    namespace md5 {                                                                                         \
    namespace {                                                                                             \
    typedef std::uint32_t Name##Vector __attribute__((vector_size(4 * (Lanes))));                          \
    __attribute__((target(Target))) void Name(LaneStates& states, const std::uint8_t* const blocks[],     \
                                              std::size_t count) {                                          \
        using V = Name##Vector;                                                                             \
        V v[4];                                                                                             \
        std::memcpy(v, states.words[0], sizeof(V));                                                         \
        std::memcpy(&v[1], states.words[1], sizeof(V));                                                     \
        std::memcpy(&v[2], states.words[2], sizeof(V));                                                     \
        std::memcpy(&v[3], states.words[3], sizeof(V));                                                     \
        for (std::size_t block = 0; block < count; ++block) {                                               \
            V x[16];                                                                                        \
            for (int k = 0; k < 16; ++k) {                                                                  \
                for (int lane = 0; lane < (Lanes); ++lane) {                                                \
                    x[k][lane] = LoadLittleEndian(blocks[lane] + 64 * block + 4 * k);                      \
                }                                                                                           \
            }                                                                                               \
            V a = v[0], b = v[1], c = v[2], d = v[3];                                                       \
            _Pragma("GCC unroll 64") for (int j = 0; j < 64; ++j) {                                         \
                const int pass = j / 16;                                                                    \
                V f;                                                                                        \
                if (pass == 0) {                                                                            \
                    f = d ^ (b & (c ^ d));                                                                  \
                } else if (pass == 1) {                                                                     \
                    f = (b & d) | (c & ~d);                                                                 \
                } else if (pass == 2) {                                                                     \
                    f = b ^ c ^ d;                                                                          \
                } else {                                                                                    \
                    f = c ^ (b | ~d);                                                                       \
                }                                                                                           \
                const V sum = a + x[kWordIndex[j]] + kSine[j] + f;                                          \
                const int r = kRotation[pass][j % 4];                                                       \
                const V rotated = (sum << r) | (sum >> (32 - r));                                           \
                a = d;                                                                                      \
                d = c;                                                                                      \
                c = b;                                                                                      \
                b = b + rotated;                                                                            \
            }                                                                                               \
            v[0] += a;                                                                                      \
            v[1] += b;                                                                                      \
            v[2] += c;                                                                                      \
            v[3] += d;                                                                                      \
        }                                                                                                   \
        for (int w = 0; w < 4; ++w) std::memcpy(states.words[w], &v[w], sizeof(V));                        \
    }                                                                                                       \
    }                                                                                                       \
    }

// Each expansion defines a vector type and a kernel for that many lanes. It loads and stores only
// the first Lanes entries of each row in states.words, here 16 bytes a row, and needs that many
// valid pointers in blocks. The target string lets one source file hold code for several
// instruction sets, so a kernel may run only after the processor has been checked for its set.
MD5_DEFINE_LANE_KERNEL(CompressLanesSse2, 4, "sse2")
MD5_DEFINE_LANE_KERNEL(CompressLanesAvx2, 8, "avx2")
MD5_DEFINE_LANE_KERNEL(CompressLanesAvx512, 16, "avx512f")

namespace md5 {

// The gate to the lane kernels: a width is handed out only if the processor can run it, so a
// caller that finds a non-null kernel may call it at once.
LaneKernelInfo LaneKernelOfWidth(int lanes) {
    switch (lanes) {
        case 1: return {1, CompressLanesPortable, "portable"};
        // SSE2 belongs to every x86-64 processor, so this width needs no check at run time.
        case 4: return {4, CompressLanesSse2, "sse2"};
        case 8:
            if (__builtin_cpu_supports("avx2")) return {8, CompressLanesAvx2, "avx2"};
            break;
        case 16:
            if (__builtin_cpu_supports("avx512f")) return {16, CompressLanesAvx512, "avx512f"};
            break;
    }
    // Reached for a width that has no kernel and for one the processor lacks; callers tell both by
    // the null kernel.
    return {0, nullptr, ""};
}

LaneKernelInfo BestLaneKernel() {
    // The variable is read anew on each call. Text that does not start with a number becomes 0 in
    // atoi, no kernel has that width, and the search for the widest one goes ahead as if nothing
    // had been asked.
    if (const char* forced = std::getenv("ZORV_MD5_LANES")) {
        const LaneKernelInfo asked = LaneKernelOfWidth(std::atoi(forced));
        if (asked.kernel) return asked;
    }
    // Tried from wide to narrow, so the first kernel found is the widest.
    for (const int lanes : {16, 8, 4}) {
        if (const LaneKernelInfo kernel = LaneKernelOfWidth(lanes); kernel.kernel) return kernel;
    }
    return LaneKernelOfWidth(1);
}

}  // namespace md5

#else

namespace md5 {

// Without the vector kernels only the one-lane portable kernel exists, and every other width gets
// the same null answer as above.
LaneKernelInfo LaneKernelOfWidth(int lanes) {
    if (lanes == 1) return {1, CompressLanesPortable, "portable"};
    return {0, nullptr, ""};
}

LaneKernelInfo BestLaneKernel() { return LaneKernelOfWidth(1); }

}  // namespace md5

#endif

namespace md5 {

// Times the single stream and each permitted vector kernel on the same buffer, keeps the best rate
// of each, and reports the rates as ratios to the single stream. Each call measures afresh;
// ThisProcessorsLaneSpeeds keeps one result.
LaneSpeeds MeasureLaneSpeeds() {
    using Clock = std::chrono::steady_clock;
    constexpr std::size_t kBlocksALane = 64;  // 4 KiB a lane: all widths' bytes stay in the cache
    // BestLaneKernel honours ZORV_MD5_LANES, and so its width serves as the upper limit. With a
    // value of 8, widths 4 and 8 are measured if the processor has them, and 16 keeps a speed of
    // 0.
    const int widest = BestLaneKernel().lanes;
    std::vector<LaneKernelInfo> kernels;
    for (const int lanes : {4, 8, 16}) {
        const LaneKernelInfo kernel = LaneKernelOfWidth(lanes);
        if (kernel.kernel && lanes <= widest) kernels.push_back(kernel);
    }
    LaneSpeeds speeds;
    speeds.relative[1] = 1;
    // With the limit at one lane there is nothing to compare, so the timing is skipped and the
    // zeros left for the other widths make ChooseLaneWidth stay with 1.
    if (kernels.empty()) return speeds;
    // Sized for the widest kernel, 16 lanes of 64 blocks of 64 bytes or 65536 bytes in all, so
    // that every lane pointer set below has its full 4096 bytes to read.
    std::vector<std::uint8_t> bytes(kMaxLanes * kBlocksALane * 64);
    // Any content will do, since MD5 does the same work whatever the bytes are; filling the buffer
    // also touches its memory before the clock starts.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    // Bytes a second, the best of the samples; [0] is the single stream. The kernels take turns,
    // so that a load coming and going falls on all of them alike.
    std::vector<double> best(kernels.size() + 1, 0);
    for (int round = 0; round < 24; ++round) {
        for (std::size_t k = 0; k <= kernels.size(); ++k) {
            const auto start = Clock::now();
            // The bytes of one lane, 4096; a vector kernel's sample is multiplied by its lanes
            // below, so 8 lanes count as 32768 bytes.
            std::size_t digested = kBlocksALane * 64;
            if (k == 0) {
                std::uint32_t state[4];
                std::copy(std::begin(kInitialState), std::end(kInitialState), state);
                // Goes through the selected kernel, so the ratios are relative to whichever
                // single-stream kernel is in force while this runs.
                CompressBlocks(state, bytes.data(), kBlocksALane);
            } else {
                // The states start at zero and are thrown away afterwards: only the time matters,
                // and it does not depend on the starting values.
                LaneStates states{};
                const std::uint8_t* from[kMaxLanes];
                // Only as many pointers are set as the kernel has lanes; the rest of the array
                // stays uninitialised and is not read. Each lane gets its own 4096 bytes, as
                // separate messages would have.
                for (int lane = 0; lane < kernels[k - 1].lanes; ++lane) {
                    from[lane] = bytes.data() + static_cast<std::size_t>(lane) * kBlocksALane * 64;
                }
                kernels[k - 1].kernel(states, from, kBlocksALane);
                digested *= static_cast<std::size_t>(kernels[k - 1].lanes);
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            // A sample too short for the clock to see is dropped, which avoids a division by zero.
            // The highest rate is kept because interruptions can only make a sample slower.
            if (seconds > 0) best[k] = std::max(best[k], static_cast<double>(digested) / seconds);
        }
    }
    for (std::size_t k = 1; k <= kernels.size(); ++k) {
        // Single-stream and vector rates of 600 and 1500 MB a second would give 2.5. If no
        // single-stream sample was usable the ratio is 0, which ChooseLaneWidth reads as no
        // kernel.
        speeds.relative[kernels[k - 1].lanes] = best[0] > 0 ? best[k] / best[0] : 0;
    }
    return speeds;
}

const LaneSpeeds& ThisProcessorsLaneSpeeds() {
    // Measured on the first call, while other threads that arrive meanwhile wait for the result.
    // Later changes to the environment or to the selected kernel do not alter these figures.
    static const LaneSpeeds speeds = MeasureLaneSpeeds();
    return speeds;
}

int ChooseLaneWidth(const LaneSpeeds& speeds, std::size_t files) {
    int chosen = 1;
    // This is the mark a vector width has to beat, so the answer is 1 unless some width is
    // strictly faster.
    double most = 1;  // the single stream's speed, whatever the number of files
    for (const int lanes : {4, 8, 16}) {
        const double relative = speeds.RelativeSpeed(lanes);
        // Skips widths without a kernel. With no files there would be no calls either, and the
        // division below would be 0 by 0.
        if (relative <= 0 || files == 0) continue;
        // The messages go W at a time; the last group's empty lanes are digested for nothing.
        const std::size_t calls = (files + static_cast<std::size_t>(lanes) - 1) / static_cast<std::size_t>(lanes);
        // The full-lane speed is scaled by the share of lanes that carry a message. At a relative
        // speed of 2.5, 5 files on 4 lanes take 2 calls and fill 5 of 8 lanes, which is worth
        // 1.5625; a single file fills 1 of 4, worth 0.625, and loses to the single stream.
        const double worth = relative * static_cast<double>(files) / static_cast<double>(calls * static_cast<std::size_t>(lanes));
        // The widths come in rising order, so a strict comparison is what leaves a tie with the
        // narrower one.
        if (worth > most) {
            most = worth;
            chosen = lanes;
        }
    }
    return chosen;
}

}  // namespace md5
