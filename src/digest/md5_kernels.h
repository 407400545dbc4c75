// The block kernels behind MD5Update, and the choice between them.
// A kernel compresses whole 64-byte blocks straight from the caller's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace md5 {

using BlockKernel = void (*)(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

void CompressBlocksScalar(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);
// Needs a processor with AVX-512VL; only ever called after KernelAvailable said so.
void CompressBlocksAvx512(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

// Compresses with the selected kernel.
void CompressBlocks(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count);

enum class Kernel { Scalar, Avx512 };

bool KernelAvailable(Kernel kernel);
// Makes MD5Update use `kernel` from now on; false (and no change) where the processor lacks it.
// At start the fastest available kernel is chosen.
bool SelectKernel(Kernel kernel);
Kernel SelectedKernel();

}  // namespace md5
