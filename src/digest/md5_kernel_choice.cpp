/*
 * Picks at run time the kernel that compresses MD5 blocks. The choice lives in one process-wide
 * atomic, which starts as AVX-512 where the processor has it and scalar otherwise. SelectKernel
 * changes it only after an availability check, and CompressBlocks reads it afresh on each call.
 */
#include <atomic>

#include "md5_kernels.h"

namespace md5 {
namespace {

Kernel FastestAvailable() { return KernelAvailable(Kernel::Avx512) ? Kernel::Avx512 : Kernel::Scalar; }

BlockKernel KernelFunction(Kernel kernel) {
    return kernel == Kernel::Avx512 ? CompressBlocksAvx512 : CompressBlocksScalar;
}

std::atomic<Kernel>& Selected() {
    // Built on first use, so even a call during static initialisation finds a kernel already
    // chosen.
    static std::atomic<Kernel> selected{FastestAvailable()};
    return selected;
}

}  // namespace

bool KernelAvailable(Kernel kernel) {
    if (kernel == Kernel::Scalar) return true;
#if defined(__x86_64__) && defined(__GNUC__)
    // Also checks that the operating system saves the AVX-512 registers.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

bool SelectKernel(Kernel kernel) {
    if (!KernelAvailable(kernel)) return false;
    Selected().store(kernel, std::memory_order_relaxed);
    return true;
}

Kernel SelectedKernel() { return Selected().load(std::memory_order_relaxed); }

void CompressBlocks(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
    KernelFunction(SelectedKernel())(state, blocks, count);
}

}  // namespace md5
