// SPDX-License-Identifier: MIT
// MD5 on AVX-512VL: the four state words live in lane 0 of vector registers, so each step
// function is one ternary-logic instruction and each rotation one instruction, which takes
// a step's dependency chain from five operations down to four.
#include <cstdlib>
#include <utility>

#include "engine/md5_constants.h"
#include "engine/md5_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define MD5_AVX512 __attribute__((target("avx512f,avx512vl")))
#define MD5_AVX512_INLINE __attribute__((target("avx512f,avx512vl"), always_inline)) inline

namespace md5 {
namespace {

// As in the scalar steps: a + X[k] + T[j] is added before the chain reaches the step.
MD5_AVX512_INLINE __m128i PinVector(__m128i value) {
    asm("" : "+v"(value));
    return value;
}

// Truth tables of F, G, H and I for vpternlogd with inputs (d, b, c). The instruction overwrites
// its first input, so that is d, whose copy is made long before b, the newest word, is ready.
constexpr int kTernaryTable[4] = {0xb8, 0xca, 0x96, 0x65};

template <int J>
MD5_AVX512_INLINE void VectorStep(__m128i& a, __m128i b, __m128i c, __m128i d, const std::uint32_t* xPlusT) {
    constexpr int pass = J / 16;
    constexpr int table = kTernaryTable[pass];
    constexpr int rotation = kRotation[pass][J % 4];
    const __m128i sum = PinVector(_mm_add_epi32(a, _mm_set1_epi32(static_cast<int>(xPlusT[J]))));
    const __m128i f = _mm_ternarylogic_epi32(d, b, c, table);
    a = _mm_add_epi32(b, _mm_rol_epi32(_mm_add_epi32(sum, f), rotation));
}

template <std::size_t... J>
MD5_AVX512_INLINE void VectorSteps(__m128i (&v)[4], const std::uint32_t* xPlusT, std::index_sequence<J...>) {
    (VectorStep<J>(v[(4 - J % 4) % 4], v[(5 - J % 4) % 4], v[(6 - J % 4) % 4], v[(7 - J % 4) % 4], xPlusT), ...);
}

MD5_AVX512_INLINE __m256i Load8(const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); }

}  // namespace

MD5_AVX512 void CompressBlocksAvx512(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(state[0])), b = _mm_cvtsi32_si128(static_cast<int>(state[1])),
            c = _mm_cvtsi32_si128(static_cast<int>(state[2])), d = _mm_cvtsi32_si128(static_cast<int>(state[3]));

    // 256-bit vectors only: a 512-bit instruction would switch off one of the vector ports
    // that the steps need.
    alignas(32) std::uint32_t xPlusT[64];
    for (; count != 0; --count, blocks += 64) {
        // X[k] + T[j] for all 64 steps, words in the order each pass takes them (x86 is little-endian).
        const __m256i low = Load8(blocks), high = Load8(blocks + 32);
        for (int half = 0; half < 8; ++half) {
            const __m256i words = half == 0   ? low
                                  : half == 1 ? high
                                              : _mm256_permutex2var_epi32(low, Load8(kWordIndex + 8 * half), high);
            _mm256_store_si256(reinterpret_cast<__m256i*>(xPlusT + 8 * half),
                               _mm256_add_epi32(words, Load8(kSine + 8 * half)));
        }
        // Each step loads its sum from memory; without this the compiler digs it out of the
        // vectors with shuffles, which all compete for one port.
        asm("" : "+m"(xPlusT));
        // A block's own copy of the state, so that the compiler keeps the words in registers.
        __m128i v[4] = {a, b, c, d};
        VectorSteps(v, xPlusT, std::make_index_sequence<64>{});
        a = _mm_add_epi32(a, v[0]);
        b = _mm_add_epi32(b, v[1]);
        c = _mm_add_epi32(c, v[2]);
        d = _mm_add_epi32(d, v[3]);
    }
    state[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(a));
    state[1] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(b));
    state[2] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(c));
    state[3] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(d));
}

}  // namespace md5

#else

namespace md5 {
void CompressBlocksAvx512(std::uint32_t*, const std::uint8_t*, std::size_t) { std::abort(); }
}  // namespace md5

#endif
