// SPDX-License-Identifier: MIT
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/md5_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define MD5_HAS_CPUID 1
#endif

namespace md5 {
namespace {

bool HasAvx512(const ProcessorInfo& processor) { return processor.avx512f && processor.avx512vl; }

BlockKernel KernelFunction(Kernel kernel) {
    return kernel == Kernel::Avx512 ? CompressBlocksAvx512 : CompressBlocksScalar;
}

Kernel StartingKernel() {
    std::string complaint;
    // The complaint stays empty unless the environment value was refused, so an ordinary start
    // prints nothing.
    const Kernel kernel = InitialKernel(std::getenv("ZORV_MD5_KERNEL"), CurrentProcessor(), complaint);
    if (!complaint.empty()) std::fprintf(stderr, "%s\n", complaint.c_str());
    return kernel;
}

std::atomic<Kernel>& Selected() {
    // Initialised on the first call, and by one thread only. The environment is therefore read
    // once, and a refused value is reported once, however many blocks are compressed later.
    static std::atomic<Kernel> selected{StartingKernel()};
    return selected;
}

}  // namespace

ProcessorInfo CurrentProcessor() {
    ProcessorInfo processor;
#if defined(MD5_HAS_CPUID)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // If CPUID offers no such leaf the vendor stays empty, which AutomaticKernel treats as unknown
    // and answers with the scalar kernel.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        char vendor[13] = {};
        // CPUID returns the twelve vendor letters in the order EBX, EDX, ECX, and the thirteenth
        // byte of the array stays zero to end the string.
        std::memcpy(vendor, &ebx, 4);
        std::memcpy(vendor + 4, &edx, 4);
        std::memcpy(vendor + 8, &ecx, 4);
        processor.vendor = vendor;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        const int baseFamily = static_cast<int>((eax >> 8) & 0xf);
        // The extended family counts only when the base family is 0xf: base 0xf with extended 0xa
        // gives 25, while base 6 stays 6.
        processor.family = baseFamily == 0xf ? baseFamily + static_cast<int>((eax >> 20) & 0xff) : baseFamily;
    }
    // These also check that the operating system saves the AVX-512 registers.
    processor.avx512f = __builtin_cpu_supports("avx512f");
    processor.avx512vl = __builtin_cpu_supports("avx512vl");
#endif
    return processor;
}

Kernel AutomaticKernel(const ProcessorInfo& processor) {
    const bool intelCore = processor.vendor == "GenuineIntel" && processor.family == 6;
    return intelCore && HasAvx512(processor) ? Kernel::Avx512 : Kernel::Scalar;
}

Kernel InitialKernel(const char* forced, const ProcessorInfo& processor, std::string& complaint) {
    const Kernel automatic = AutomaticKernel(processor);
    // A variable that is set but empty counts as unset and draws no complaint.
    if (forced == nullptr || *forced == '\0') return automatic;
    const std::string fallback = std::string("; the automatic choice (") + KernelName(automatic) + ") is used.";
    if (std::strcmp(forced, "scalar") == 0) return Kernel::Scalar;
    if (std::strcmp(forced, "avx512") == 0) {
        // Only the two features are tested, not the vendor, so a forced request can turn on the
        // vector kernel where AutomaticKernel would have kept the scalar one.
        if (HasAvx512(processor)) return Kernel::Avx512;
        complaint = "ZORV_MD5_KERNEL=avx512: this processor lacks AVX-512F or AVX-512VL" + fallback;
        return automatic;
    }
    complaint = std::string("ZORV_MD5_KERNEL=") + forced + ": not a kernel (scalar or avx512)" + fallback;
    return automatic;
}

const char* KernelName(Kernel kernel) { return kernel == Kernel::Avx512 ? "avx512" : "scalar"; }

bool KernelAvailable(Kernel kernel) {
    if (kernel == Kernel::Scalar) return true;
#if defined(MD5_HAS_CPUID)
    return HasAvx512(CurrentProcessor());
#else
    return false;
#endif
}

bool SelectKernel(Kernel kernel) {
    if (!KernelAvailable(kernel)) return false;
    // Relaxed order is enough because the value stands alone and no other data is published with
    // it. Selected() finishes the starting choice before this store, so that choice cannot
    // overwrite the one made here.
    Selected().store(kernel, std::memory_order_relaxed);
    return true;
}

Kernel SelectedKernel() { return Selected().load(std::memory_order_relaxed); }

void CompressBlocks(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
    // The selection is read once per call, so a run of blocks stays with one kernel to its end.
    // Both kernels keep the state in the same form between calls, so a switch in the middle of a
    // message does not change its digest.
    KernelFunction(SelectedKernel())(state, blocks, count);
}

}  // namespace md5
