// SPDX-License-Identifier: MIT
// The digest algorithms checksum lists are made with (those coreutils' cksum knows for lists), as
// the tools name them: the tag of a BSD line ("SHA256 (name) = ..."), cksum's -a argument, the
// tool that makes and checks them (sha256sum), the names lists of them are given (SHA256SUMS,
// NAME.sha256). Plain C++, no dependency: the list reader and the hashers share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class DigestAlgorithm { MD5, SHA1, SHA224, SHA256, SHA384, SHA512, BLAKE2b };

// An algorithm with its digest's length: fixed, but for BLAKE2b, whose length is any multiple of
// 8 bits from 8 to 512 (b2sum -l), and a BLAKE2b of another length is another digest, not a
// shortened one.
struct DigestKind {
    DigestAlgorithm algorithm = DigestAlgorithm::MD5;
    int bits = 128;
    friend bool operator==(const DigestKind&, const DigestKind&) = default;
};

struct AlgorithmInfo {
    DigestAlgorithm algorithm;
    std::string_view tag;        // of a BSD line, and of a warning: "SHA256", "BLAKE2b"
    std::string_view cksumName;  // cksum -a: "sha256", "blake2b"
    std::string_view tool;       // "sha256sum", "b2sum"
    std::string_view listName;   // the list the tools' users publish: "SHA256SUMS", "B2SUMS"
    std::string_view shownName;  // for people: "SHA-256", "BLAKE2b"
    int bits;                    // the digest's length (BLAKE2b: the longest and the usual one)
};

// MD5 first, then as cksum lists them.
std::span<const AlgorithmInfo> Algorithms();
const AlgorithmInfo& InfoOf(DigestAlgorithm algorithm);
// The algorithm's usual length: MD5 128, ..., BLAKE2b 512.
DigestKind DefaultKind(DigestAlgorithm algorithm);
// cksum -a's argument, exactly as cksum spells it ("sha256", not "SHA256" nor "sha-256").
std::optional<DigestAlgorithm> AlgorithmFromCksumName(std::string_view name);
// A BLAKE2b length that b2sum takes: a multiple of 8 from 8 to 512.
bool IsBlake2bLength(std::uint64_t bits);

// The tag a BSD line of this kind starts with, as the tools write it: "SHA256", "BLAKE2b" (512
// bits), "BLAKE2b-256".
std::string TagOf(DigestKind kind);
// "SHA-256", "BLAKE2b-256" (the length named where it is not the usual one).
std::string ShownNameOf(DigestKind kind);

// A digest of any of the algorithms: its bytes as the algorithm gives them.
struct Digest {
    static constexpr std::size_t kLongest = 64;
    std::uint8_t bytes[kLongest]{};
    std::size_t size = 0;

    std::span<const std::uint8_t> View() const { return {bytes, size}; }
    friend bool operator==(const Digest& a, const Digest& b) {
        return a.size == b.size && std::equal(a.bytes, a.bytes + a.size, b.bytes);
    }
};

// Two lowercase hexadecimal digits a byte.
std::string LowercaseHex(std::span<const std::uint8_t> bytes);
// An even number of hexadecimal digits (either case), at most 128, as a digest; nothing for
// anything else.
std::optional<Digest> DigestFromHexDigits(std::string_view hex);
