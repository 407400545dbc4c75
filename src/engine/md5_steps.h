// SPDX-License-Identifier: MIT
// The 64 steps of the MD5 compression function, shared by MD5Transform and the scalar kernel.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "engine/md5_constants.h"

namespace md5 {

#if defined(__GNUC__)
#define MD5_ALWAYS_INLINE [[gnu::always_inline]] inline
#else
#define MD5_ALWAYS_INLINE inline
#endif

// Hides a value from the optimiser so a + X[k] + T[j] is added before the chain of the
// step reaches it; a compiler that folds T[j] in last puts one more add on the critical path.
MD5_ALWAYS_INLINE std::uint32_t Pin(std::uint32_t value) {
#if defined(__GNUC__)
    asm("" : "+r"(value));
#endif
    return value;
}

// Step j with the state words named as in RFC 1321; `word(k)` gives X[k].
template <int J, typename WordSource>
MD5_ALWAYS_INLINE void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const WordSource& word) {
    constexpr int pass = J / 16;
    std::uint32_t sum = Pin(a + word(kWordIndex[J]) + kSine[J]);
    if constexpr (pass == 0) {
        sum += d ^ (b & (c ^ d));  // F
    } else if constexpr (pass == 1) {
        // G as two disjoint terms: only b & d waits for the newest word b.
        sum = Pin(sum + (c & ~d)) + (b & d);
    } else if constexpr (pass == 2) {
        sum += b ^ (c ^ d);  // H
    } else {
        sum += c ^ (b | ~d);  // I
    }
    a = b + std::rotl(sum, kRotation[pass][J % 4]);
}

template <typename WordSource, std::size_t... J>
MD5_ALWAYS_INLINE void AllSteps(std::uint32_t (&v)[4], const WordSource& word, std::index_sequence<J...>) {
    // The roles of the four words rotate by one each step: (a,b,c,d), (d,a,b,c), ...
    (Step<J>(v[(4 - J % 4) % 4], v[(5 - J % 4) % 4], v[(6 - J % 4) % 4], v[(7 - J % 4) % 4], word), ...);
}

template <typename WordSource>
MD5_ALWAYS_INLINE void Compress(std::uint32_t state[4], const WordSource& word) {
    std::uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    AllSteps(v, word, std::make_index_sequence<64>{});
    state[0] += v[0];
    state[1] += v[1];
    state[2] += v[2];
    state[3] += v[3];
}

}  // namespace md5
