// SPDX-License-Identifier: MIT
// MD5 message digest (RFC 1321), computed incrementally.
// No dependency beyond the C++ standard library: init, any number of updates, final.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct MD5Context {
    std::uint32_t CountLow;   // input bits absorbed, modulo 2^32
    std::uint32_t CountHigh;  // carry of the bit count: with CountLow, the count modulo 2^64
    std::uint32_t State[4];   // A, B, C, D
    std::uint8_t Buffer[64];  // bytes of the block not yet compressed; (CountLow >> 3) & 63 are valid
};

// The final A, B, C, D, each least significant byte first.
struct MD5Digest {
    std::uint8_t Bytes[16];
};

void MD5Init(MD5Context& context);
// Carries on from `state`, the state after `blocks` whole 64-byte blocks compressed elsewhere (by a
// multi-lane kernel): the context is then as if MD5Init and MD5Update had absorbed those blocks.
void MD5Resume(MD5Context& context, const std::uint32_t state[4], std::uint64_t blocks);
// Absorbs `length` bytes (0 or more) in order; a length of 0 leaves the context unchanged.
void MD5Update(MD5Context& context, const void* bytes, std::int32_t length);
// The same for a run of any size, also beyond 2^31 bytes: the bit count stays modulo 2^64.
void MD5Update(MD5Context& context, std::span<const std::byte> bytes);
// Pads, appends the bit count and writes the digest. The context must be re-initialised before reuse.
void MD5Final(MD5Context& context, MD5Digest& digest);
// The compression function: one block given as 16 words X[0..15].
void MD5Transform(std::uint32_t state[4], const std::uint32_t words[16]);
