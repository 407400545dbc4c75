// SPDX-License-Identifier: MIT
// The block kernels behind MD5Update, and the choice between them.
// A kernel compresses whole 64-byte blocks straight from the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace md5 {

using BlockKernel = void (*)(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

void CompressBlocksScalar(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);
// Needs a processor with AVX-512F and AVX-512VL; only ever called after KernelAvailable said so.
void CompressBlocksAvx512(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

// Compresses with the selected kernel.
void CompressBlocks(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

enum class Kernel { Scalar, Avx512 };

// What the processor says of itself through CPUID, as far as the choice of kernel needs it.
struct ProcessorInfo {
    std::string vendor;  // "GenuineIntel", "AuthenticAMD", ...
    int family = 0;      // with the extended family added, as the vendors number them
    bool avx512f = false;
    bool avx512vl = false;  // both also mean that the operating system saves the registers
};

ProcessorInfo CurrentProcessor();

// The vector kernel only where it is known to be the faster: Intel cores (family 6) with
// AVX-512F and AVX-512VL. On AMD Zen 4 and Zen 5 its 128-bit operations take two cycles each
// and it runs at half the scalar kernel's speed; anything not known gets the scalar kernel.
Kernel AutomaticKernel(const ProcessorInfo& processor);

// The kernel to start with: `forced` is the value of ZORV_MD5_KERNEL ("scalar" or "avx512";
// null when unset). A value that names no kernel, or a kernel the processor lacks, falls back
// to the automatic choice and leaves a message for stderr in `complaint`.
Kernel InitialKernel(const char* forced, const ProcessorInfo& processor, std::string& complaint);

const char* KernelName(Kernel kernel);

bool KernelAvailable(Kernel kernel);
// Makes MD5Update use `kernel` from now on; false (and no change) where the processor lacks it.
// At start the kernel is InitialKernel's choice for this processor and environment.
bool SelectKernel(Kernel kernel);
Kernel SelectedKernel();

}  // namespace md5
