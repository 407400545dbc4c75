// SPDX-License-Identifier: MIT
#include "algorithms/digest_algorithm.h"

namespace {

// Holds the fixed facts about each digest algorithm and converts digests to and from hexadecimal
// text. The lookups and the naming functions all read this one table. InfoOf uses the enumerator's
// value as the index, so the rows must stand in the order of the enumerators, counted from 0.
constexpr AlgorithmInfo kAlgorithms[] = {
    {DigestAlgorithm::MD5, "MD5", "md5", "md5sum", "MD5SUMS", "MD5", 128},
    {DigestAlgorithm::SHA1, "SHA1", "sha1", "sha1sum", "SHA1SUMS", "SHA-1", 160},
    {DigestAlgorithm::SHA224, "SHA224", "sha224", "sha224sum", "SHA224SUMS", "SHA-224", 224},
    {DigestAlgorithm::SHA256, "SHA256", "sha256", "sha256sum", "SHA256SUMS", "SHA-256", 256},
    {DigestAlgorithm::SHA384, "SHA384", "sha384", "sha384sum", "SHA384SUMS", "SHA-384", 384},
    {DigestAlgorithm::SHA512, "SHA512", "sha512", "sha512sum", "SHA512SUMS", "SHA-512", 512},
    {DigestAlgorithm::BLAKE2b, "BLAKE2b", "blake2b", "b2sum", "B2SUMS", "BLAKE2b", 512},
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "BLAKE2b-256": the length named where it is not the usual one.
std::string WithLength(std::string_view name, DigestKind kind) {
    std::string named(name);
    // Only BLAKE2b gets a suffix: 256 bits give "BLAKE2b-256", 512 bits the bare name.
    if (kind.algorithm == DigestAlgorithm::BLAKE2b && kind.bits != 512) {
        named += '-';
        named += std::to_string(kind.bits);
    }
    return named;
}

}  // namespace

std::span<const AlgorithmInfo> Algorithms() { return kAlgorithms; }

const AlgorithmInfo& InfoOf(DigestAlgorithm algorithm) { return kAlgorithms[static_cast<int>(algorithm)]; }

DigestKind DefaultKind(DigestAlgorithm algorithm) { return {algorithm, InfoOf(algorithm).bits}; }

std::optional<DigestAlgorithm> AlgorithmFromCksumName(std::string_view name) {
    for (const AlgorithmInfo& info : kAlgorithms) {
        // The comparison is exact, so a name in another case finds nothing.
        if (info.cksumName == name) return info.algorithm;
    }
    return std::nullopt;
}

// Whole bytes only: 256 is accepted, 260 is not.
bool IsBlake2bLength(std::uint64_t bits) { return bits >= 8 && bits <= 512 && bits % 8 == 0; }

std::string TagOf(DigestKind kind) {
    return WithLength(InfoOf(kind.algorithm).tag, kind);
}

std::string ShownNameOf(DigestKind kind) {
    return WithLength(InfoOf(kind.algorithm).shownName, kind);
}

std::string LowercaseHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // High half first: the byte 0xaf becomes "af".
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return hex;
}

std::optional<Digest> DigestFromHexDigits(std::string_view hex) {
    // The upper limit keeps the loop below within digest.bytes, and an odd count would leave half
    // a byte.
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * Digest::kLongest) return std::nullopt;
    Digest digest;
    digest.size = hex.size() / 2;
    for (std::size_t i = 0; i < digest.size; ++i) {
        const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
        // One character that is no hexadecimal digit rejects the whole text. Both cases are
        // accepted, so uppercase input comes back from LowercaseHex in lowercase.
        if (high < 0 || low < 0) return std::nullopt;
        digest.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}
