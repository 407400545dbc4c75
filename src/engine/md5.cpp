// SPDX-License-Identifier: MIT
#include "engine/md5.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/md5_constants.h"
#include "engine/md5_kernels.h"
#include "engine/md5_steps.h"

namespace {

// The input pointer can have any alignment, so the little-endian path copies the four bytes with
// memcpy instead of reading through a cast pointer.
std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        // Each byte is widened to 32 bits before its shift; left as it is, a byte of 0x80 or more
        // shifted by 24 would overflow a signed int.
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }
}

void StoreLittleEndian32(std::uint8_t* bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// The bytes after 0x80 are zero. 64 bytes are enough, because MD5Final asks for between 1 and 64
// of them.
constexpr std::uint8_t kPadding[64] = {0x80};

}  // namespace

void MD5Init(MD5Context& context) {
    std::memset(&context, 0, sizeof context);
    std::copy(std::begin(md5::kInitialState), std::end(md5::kInitialState), context.State);
}

void MD5Resume(MD5Context& context, const std::uint32_t state[4], std::uint64_t blocks) {
    std::memset(&context, 0, sizeof context);
    // The buffer can stay empty: whole blocks add multiples of 512 bits, so the index that Absorb
    // derives from CountLow is 0.
    std::copy(state, state + 4, context.State);
    const std::uint64_t bits = blocks * 512;  // modulo 2^64, as MD5Update counts
    context.CountLow = static_cast<std::uint32_t>(bits);
    context.CountHigh = static_cast<std::uint32_t>(bits >> 32);
}

void MD5Transform(std::uint32_t state[4], const std::uint32_t words[16]) {
    md5::Compress(state, [words](int k) { return words[k]; });
}

namespace {

void Absorb(MD5Context& context, const std::uint8_t* input, std::size_t remaining) {
    // Must be read before the count is advanced below, since it is the number of bytes already
    // waiting in Buffer, 0 to 63.
    std::size_t index = (context.CountLow >> 3) & 63;
    // The bit count is one 64-bit number, low word first; length * 8 is added modulo 2^64.
    const std::uint64_t bits = (std::uint64_t{context.CountHigh} << 32 | context.CountLow) +
                               (static_cast<std::uint64_t>(remaining) << 3);
    context.CountLow = static_cast<std::uint32_t>(bits);
    context.CountHigh = static_cast<std::uint32_t>(bits >> 32);

    // Complete a partly filled block first; whole blocks are then compressed straight from the input.
    if (index != 0) {
        // With 60 bytes waiting and 10 coming in, 4 complete the block and the other 6 end up at
        // the start of Buffer.
        const std::size_t take = std::min(64 - index, remaining);
        std::memcpy(context.Buffer + index, input, take);
        input += take;
        remaining -= take;
        index += take;
        if (index < 64) return;
        md5::CompressBlocksScalar(context.State, context.Buffer, 1);
    }
    if (remaining >= 64) {
        const std::size_t blocks = remaining / 64;
        md5::CompressBlocks(context.State, input, blocks);
        input += blocks * 64;
        remaining %= 64;
    }
    // Fewer than 64 bytes are left here, and Buffer holds nothing still needed: it was either
    // empty on entry or has just been compressed.
    std::memcpy(context.Buffer, input, remaining);
}

}  // namespace

void MD5Update(MD5Context& context, const void* bytes, std::int32_t length) {
    if (length <= 0) return;
    Absorb(context, static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
}

void MD5Update(MD5Context& context, std::span<const std::byte> bytes) {
    // An empty span may carry a null pointer, which must not reach memcpy even for zero bytes.
    if (bytes.empty()) return;
    Absorb(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void MD5Final(MD5Context& context, MD5Digest& digest) {
    // The count is saved first because the MD5Update call for the padding advances it, while the
    // digest must carry the length of the message alone.
    const std::uint32_t bitsLow = context.CountLow;
    const std::uint32_t bitsHigh = context.CountHigh;
    const std::uint32_t index = (bitsLow >> 3) & 63;
    // Pads to 56 bytes modulo 64, with at least one byte. An index of 55 takes 1 byte; an index of
    // 56 takes 64, of which 8 fill and compress the current block and 56 stay in Buffer.
    const std::uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    MD5Update(context, kPadding, static_cast<std::int32_t>(padLength));

    std::uint32_t words[16];
    // Buffer now holds exactly 56 bytes, which are words 0 to 13; the saved bit count takes the
    // last two, low word first.
    for (int i = 0; i < 14; ++i) words[i] = LoadLittleEndian32(context.Buffer + 4 * i);
    words[14] = bitsLow;
    words[15] = bitsHigh;
    MD5Transform(context.State, words);

    for (int i = 0; i < 4; ++i) StoreLittleEndian32(digest.Bytes + 4 * i, context.State[i]);
}

namespace md5 {

void CompressBlocksScalar(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
    for (; count != 0; --count, blocks += 64) {
        Compress(state, [blocks](int k) { return LoadLittleEndian32(blocks + 4 * k); });
    }
}

}  // namespace md5
