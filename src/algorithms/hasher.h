// SPDX-License-Identifier: MIT
// One digest of any algorithm, computed incrementally: the one interface the jobs digest through.
// MD5 is this program's own engine; the others come from libraries made for them: OpenSSL's
// libcrypto (which takes the processor's SHA extensions where it has them), and for a BLAKE2b of
// other than 512 bits, which OpenSSL 3.0 cannot give, the BLAKE2 authors' libb2.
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

// Whether this build can digest the algorithm: MD5 always; the others where the program was built
// with the libraries that make them (the Windows build has OpenSSL's libcrypto, not libb2).
bool IsInThisBuild(DigestAlgorithm algorithm);

// The engine's MD5 digest as a digest of any algorithm.
Digest DigestOfMD5(const MD5Digest& md5);

// The digest of the bytes, at once.
Digest DigestOf(DigestKind kind, std::span<const std::uint8_t> bytes);
