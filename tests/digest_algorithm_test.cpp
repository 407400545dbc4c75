// SPDX-License-Identifier: MIT
// Every algorithm behind the one interface: known answers (the FIPS 180 and RFC 7693 examples, and
// what coreutils' tools give), the same digest in pieces of any size, and the names the tools use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algorithms/digest_algorithm.h"
#include "algorithms/hasher.h"

namespace {

// The span borrows the string's storage, so the string must outlive it. Its length comes from
// size(), so zero bytes inside a message count like others.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const DigestKind kMD5{DigestAlgorithm::MD5, 128}, kSHA1{DigestAlgorithm::SHA1, 160}, kSHA224{DigestAlgorithm::SHA224, 224},
    kSHA256{DigestAlgorithm::SHA256, 256}, kSHA384{DigestAlgorithm::SHA384, 384}, kSHA512{DigestAlgorithm::SHA512, 512};
// Takes any bit count unchecked, which lets the refusal test below build lengths such as 7 or 520
// and leave the throwing to Hasher's constructor.
DigestKind Blake2b(int bits) { return {DigestAlgorithm::BLAKE2b, bits}; }

struct KnownAnswer {
    // Only a label for failure output; the digest is computed from kind and message.
    const char* row;
    DigestKind kind;
    std::string message;
    const char* hex;
};

// Must stay above kKnownAnswers: objects in one source file are initialized in order of
// definition, and the table copies this string into its rows.
const std::string kMillion(1000000, 'a');

const KnownAnswer kKnownAnswers[] = {
    {"MD5 abc", kMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"SHA-1 abc", kSHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"SHA-1 a million a", kSHA1, kMillion, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"SHA-224 abc", kSHA224, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {"SHA-224 empty", kSHA224, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {"SHA-256 abc", kSHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"SHA-256 a million a", kSHA256, kMillion, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"SHA-384 abc", kSHA384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"SHA-384 empty", kSHA384, "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {"SHA-512 abc", kSHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"SHA-512 a million a", kSHA512, kMillion,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    {"BLAKE2b-512 abc", Blake2b(512), "abc",
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
    // Another length is another digest, not the 512-bit one shortened (b2sum -l).
    {"BLAKE2b-504 abc", Blake2b(504), "abc",
     "eb5324bb0b0f9ca27381f22f5e49604d7c341b77371fe5bf61fb643c8ab481c7555ef17c9b9e7c92f0daafff6c0d748cab97d2b267bf53f8225c173ea26f3e"},
    {"BLAKE2b-384 abc", Blake2b(384), "abc",
     "6f56a82c8e7ef526dfe182eb5212f7db9df1317e57815dbda46083fc30f54ee6c66ba83be64b302d7cba6ce15bb556f4"},
    {"BLAKE2b-256 abc", Blake2b(256), "abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
    {"BLAKE2b-256 a million a", Blake2b(256), kMillion, "0741850f36cba4259628355d1073e24ddb9ca0e1bfac36fd39ae5dc2101e23a4"},
    {"BLAKE2b-128 abc", Blake2b(128), "abc", "cf4ab791c62b8d2b2109c90275287816"},
    {"BLAKE2b-8 abc", Blake2b(8), "abc", "6b"},
    {"BLAKE2b-8 empty", Blake2b(8), "", "2e"},
};

// At once, then in pieces split at two points, then again from the same hasher after its Final.
TEST(Hasher, KnownAnswersInAnyPieces) {
    for (const KnownAnswer& answer : kKnownAnswers) {
        EXPECT_EQ(LowercaseHex(DigestOf(answer.kind, Bytes(answer.message)).View()), answer.hex) << answer.row;
        const auto message = Bytes(answer.message);
        // Built outside the split loop on purpose: the second and later rounds pass only if Final
        // leaves the hasher ready for a fresh message of the same kind.
        Hasher hasher(answer.kind);
        const std::size_t size = message.size();
        // For "abc" the cuts (a, b) become 0,0 then 1,1 then 1,3 then 3,3. The first pair puts the
        // whole message in the last piece and the last pair puts it in the first, so empty updates
        // are covered on both sides.
        for (const auto& [first, second] : {std::pair<std::size_t, std::size_t>{0, 0}, {size / 3, size / 2}, {1, size}, {size, size}}) {
            // Clamping keeps a <= b <= size, which subspan requires; otherwise b - a could wrap
            // around. With an empty message the pair {1, size} starts as 1,0 and ends as 0,0.
            const std::size_t a = std::min(first, size), b = std::min(std::max(second, a), size);
            hasher.Update(message.subspan(0, a));
            hasher.Update(message.subspan(a, b - a));
            hasher.Update(message.subspan(b));
            const Digest digest = hasher.Final();
            EXPECT_EQ(digest.size, static_cast<std::size_t>(answer.kind.bits / 8)) << answer.row;
            EXPECT_EQ(LowercaseHex(digest.View()), answer.hex) << answer.row << ", split at " << a << " and " << b;
        }
    }
}

// A digest of many small pieces crossing every block boundary, as a file read in odd pieces is.
TEST(Hasher, ByteByByteIsTheSame) {
    std::string message(1000, '\0');
    // Since 131 is odd, the low byte takes all 256 values before repeating (7, 138, 13, ...), so a
    // misplaced or dropped byte is unlikely to go unnoticed.
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 131 + 7);
    // BLAKE2b at 160 bits has no row in the known answers; here it is only held against its own
    // one-shot digest.
    for (const DigestKind kind : {kMD5, kSHA1, kSHA224, kSHA256, kSHA384, kSHA512, Blake2b(512), Blake2b(160)}) {
        Hasher hasher(kind);
        for (const std::uint8_t byte : Bytes(message)) hasher.Update({&byte, 1});
        EXPECT_EQ(hasher.Final(), DigestOf(kind, Bytes(message))) << ShownNameOf(kind);
    }
}

TEST(Hasher, RefusesLengthsTheToolsDoNotTake) {
    // In turn: no output at all, not a whole number of bytes, 65 bytes where BLAKE2b ends at 64,
    // and a length that doesn't belong to a fixed-length algorithm.
    for (const DigestKind kind : {Blake2b(0), Blake2b(7), Blake2b(520), DigestKind{DigestAlgorithm::SHA256, 128}}) {
        EXPECT_THROW(Hasher{kind}, std::invalid_argument) << ShownNameOf(kind);
    }
}

TEST(DigestAlgorithm, NamesAsTheToolsSpellThem) {
    // The two BLAKE2b rows show where the length goes: tag and shown name carry it at 256 bits but
    // not at 512, while the cksum name and tool are the same for both. That is why the lookup by
    // cksum name is compared with the algorithm alone, not with a whole DigestKind.
    const struct {
        DigestKind kind;
        const char* tag;
        const char* shown;
        const char* cksumName;
        const char* tool;
    } cases[] = {
        {kMD5, "MD5", "MD5", "md5", "md5sum"},
        {kSHA1, "SHA1", "SHA-1", "sha1", "sha1sum"},
        {kSHA224, "SHA224", "SHA-224", "sha224", "sha224sum"},
        {kSHA256, "SHA256", "SHA-256", "sha256", "sha256sum"},
        {kSHA384, "SHA384", "SHA-384", "sha384", "sha384sum"},
        {kSHA512, "SHA512", "SHA-512", "sha512", "sha512sum"},
        {Blake2b(512), "BLAKE2b", "BLAKE2b", "blake2b", "b2sum"},
        {Blake2b(256), "BLAKE2b-256", "BLAKE2b-256", "blake2b", "b2sum"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagOf(c.kind), c.tag);
        EXPECT_EQ(ShownNameOf(c.kind), c.shown);
        EXPECT_EQ(InfoOf(c.kind.algorithm).tool, c.tool);
        EXPECT_EQ(AlgorithmFromCksumName(c.cksumName), c.kind.algorithm) << c.cksumName;
    }
    // cksum matches its argument exactly.
    for (const char* name : {"SHA256", "sha-256", "sha", "blake2", "crc", ""}) EXPECT_EQ(AlgorithmFromCksumName(name), std::nullopt) << name;
}

TEST(DigestAlgorithm, DigitsOfAnyEvenLength) {
    // Upper and lower case digits are both read; writing back gives lower case only.
    EXPECT_EQ(LowercaseHex(DigestFromHexDigits("00FFa0").value().View()), "00ffa0");
    // 128 digits make 64 bytes, the longest digest accepted; the 130 digits below are even in
    // number but one byte too many.
    EXPECT_EQ(DigestFromHexDigits(std::string(128, 'f')).value().size, 64u);
    // Empty, an odd count, a character that is no hex digit, too long, and a space between digits:
    // each must give nullopt rather than a partial digest.
    for (const std::string& bad : {std::string(), std::string("abc"), std::string("0g"), std::string(130, 'f'), std::string("ab cd")}) {
        EXPECT_EQ(DigestFromHexDigits(bad), std::nullopt) << bad;
    }
}

}  // namespace
