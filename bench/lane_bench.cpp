// SPDX-License-Identifier: MIT
// What a multi-buffer kernel of each width is worth against the single-stream kernel on this
// processor, and so from how many busy lanes on it pays: the figures behind the batch's choice
// of kernel. Each kernel digests the same in-cache bytes, in many short samples interleaved so
// that all see the same load; the best sample of each counts. The batch measures the same
// speeds itself once, in a shorter run (md5::MeasureLaneSpeeds); this prints both.
// Usage: lane_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/md5_kernels.h"
#include "engine/md5_lanes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string CpuInfoField(const std::string& field) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind(field, 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "?";
}

}  // namespace

int main() {
    constexpr std::size_t kBlocksALane = 1024;  // 64 KiB a lane, as the batch holds its pieces
    std::vector<std::uint8_t> bytes(md5::kMaxLanes * kBlocksALane * 64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    std::vector<md5::LaneKernelInfo> kernels;
    for (const int lanes : {4, 8, 16}) {
        if (const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(lanes); kernel.kernel) kernels.push_back(kernel);
    }
    std::vector<double> best(kernels.size() + 1, 0);  // bytes a second; [0] is the single-stream kernel
    for (int round = 0; round < 200; ++round) {
        for (std::size_t k = 0; k <= kernels.size(); ++k) {
            const auto start = Clock::now();
            double digested = 0;
            if (k == 0) {
                std::uint32_t state[4] = {1, 2, 3, 4};
                md5::CompressBlocks(state, bytes.data(), kBlocksALane);
                digested = kBlocksALane * 64.0;
            } else {
                md5::LaneStates states{};
                const std::uint8_t* from[md5::kMaxLanes];
                for (int lane = 0; lane < kernels[k - 1].lanes; ++lane) from[lane] = bytes.data() + lane * kBlocksALane * 64;
                kernels[k - 1].kernel(states, from, kBlocksALane);
                digested = kBlocksALane * 64.0 * kernels[k - 1].lanes;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            best[k] = std::max(best[k], digested / seconds);
        }
    }
    std::printf("Processor: %s (%s, family %s, model %s)\n", CpuInfoField("model name").c_str(),
                CpuInfoField("vendor_id").c_str(), CpuInfoField("cpu family").c_str(), CpuInfoField("model\t").c_str());
    std::printf("single-stream kernel (%s): %.0f MB/s\n", md5::KernelName(md5::SelectedKernel()), best[0] / 1e6);
    for (std::size_t k = 1; k <= kernels.size(); ++k) {
        const double ratio = best[k] / best[0];
        std::printf("%-8s %2d lanes: %5.0f MB/s, %.2fx the single stream; pays from %.2f busy lanes\n",
                    kernels[k - 1].name, kernels[k - 1].lanes, best[k] / 1e6, ratio, kernels[k - 1].lanes / ratio);
    }
    const md5::LaneSpeeds quick = md5::MeasureLaneSpeeds();
    std::printf("the batch's own quick measure:");
    for (const int lanes : {4, 8, 16}) {
        if (const double ratio = quick.RelativeSpeed(lanes); ratio > 0) std::printf(" %d lanes %.2fx", lanes, ratio);
    }
    std::printf("\n");
}
