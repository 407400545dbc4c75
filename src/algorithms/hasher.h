// SPDX-License-Identifier: MIT
// One digest of any algorithm, computed incrementally: the one interface the jobs digest through.
// MD5 is this program's own engine; the others come from code made for them: BLAKE2b of every
// length from its authors' reference code, the SHA family from OpenSSL's libcrypto (which takes the
// processor's SHA extensions where it has them).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"

// A library could not give the digest (an algorithm its configuration leaves out, no memory): the
// library's words.
class DigestUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Hasher {
public:
    // Throws DigestUnavailable, or std::invalid_argument for a BLAKE2b length b2sum does not take.
    explicit Hasher(DigestKind kind);
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;
    ~Hasher();

    DigestKind Kind() const { return kind_; }
    // Absorbs the bytes in order; any number of them, none included.
    void Update(std::span<const std::uint8_t> bytes);
    // The digest of everything absorbed since the start; then the hasher starts again, empty.
    Digest Final();

    struct State;  // one per library

private:
    DigestKind kind_;
    std::unique_ptr<State> state_;
};

// Whether this build can digest the algorithm: MD5 and BLAKE2b always; the SHA family where the
// program was built with libcrypto (every build the scripts make).
bool IsInThisBuild(DigestAlgorithm algorithm);

// The engine's MD5 digest as a digest of any algorithm.
Digest DigestOfMD5(const MD5Digest& md5);

// The digest of the bytes, at once.
Digest DigestOf(DigestKind kind, std::span<const std::uint8_t> bytes);
