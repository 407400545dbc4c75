// SPDX-License-Identifier: MIT
// Checksum lists: the lines of every form, the multi-buffer kernel lane by lane, and files
// digested in batches.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cctype>
#include <cstring>
#include <tuple>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "jobs/checksum_list.h"
#include "jobs/digest_drivers.h"
#include "jobs/file_batch.h"
#include "jobs/list_text.h"
#include "engine/md5_constants.h"
#include "engine/md5_lanes.h"

namespace {

using Kind = ChecksumLine::Kind;
using Algorithm = DigestAlgorithm;

// Kept as a plain C string, so code that appends to it wraps it in std::string first: two char
// pointers cannot be joined with +.
const char* const kAbc = "900150983cd24fb0d6963f7d28e17f72";
// The digests of "abc".
const std::string kMD5 = kAbc, kSHA1 = "a9993e364706816aba3e25717850c26c9cd0d89d",
                  kSHA224 = "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
                  kSHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                  kSHA384 = "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
                  kSHA512 = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
                  kB2 = "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923",
                  kB2_256 = "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319";

// Both overloads give lower-case digits, so digests held in either type can be compared as text.
std::string Hex(const MD5Digest& digest) { return DigestToHex(digest).toLower().toStdString(); }
std::string Hex(const Digest& digest) { return LowercaseHex(digest.View()); }
// Works on its own copy of the text. The cast to unsigned char matters: std::tolower is undefined
// for a negative value, which a plain char past 0x7F can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// How each tool reads a list: md5sum -c and sha256sum -c their own lines, b2sum -c BLAKE2b's of
// any length, cksum -a ALGO --check the same with cksum's tags; without an algorithm, a tag names
// its own, and an untagged line is the list name's algorithm or its length's.
const ListAlgorithms kMd5sum{Algorithm::MD5, false, std::nullopt}, kSha256sum{Algorithm::SHA256, false, std::nullopt},
    kB2sum{Algorithm::BLAKE2b, false, std::nullopt}, kCksumSha256{Algorithm::SHA256, true, std::nullopt},
    kCksumMd5{Algorithm::MD5, true, std::nullopt}, kAny{std::nullopt, false, std::nullopt},
    kNamedSha256{std::nullopt, false, Algorithm::SHA256}, kNamedSha512{std::nullopt, false, Algorithm::SHA512},
    kNamedB2{std::nullopt, false, Algorithm::BLAKE2b};

// Zero bits stand for the algorithm's default length: Kind_(BLAKE2b) is the kind expected for 128
// digits, while Kind_(BLAKE2b, 256) is the one expected for 64.
DigestKind Kind_(Algorithm algorithm, int bits = 0) { return bits ? DigestKind{algorithm, bits} : DefaultKind(algorithm); }

// Each line read after the ones before it in the same list: the first untagged line sets how
// digest and name are parted.
TEST(ChecksumListParser, EveryFormOfLine) {
    // A std::string, so that the rows can build their lines with +. It is also the digest expected
    // where a row leaves its digits empty.
    const std::string abc = kAbc;
    const struct {
        const char* row;
        ListAlgorithms algorithms;
        // Fed in order to one parser, and only the last result is checked. After "abc... a.txt"
        // with one blank, a line with two blanks is an entry named " a.txt"; in the opposite order
        // the line with one blank is improper.
        std::vector<std::string> lines;
        Kind kind;  // of the last line
        // With no algorithm chosen, an improper line is put down to the algorithm of the tag it
        // starts with, as in a bad SHA512 tag, or to that of the line before it, as with garbage
        // after a SHA-256 line. With neither to go by, the rows expect MD5.
        DigestKind algorithm;  // of the entry, or the one an improper line's warning names
        std::string name;
        // Looked at for entries alone; improper and skipped rows leave it empty without meaning
        // abc's MD5.
        std::string digits;  // of the entry: abc's MD5 where left out
        // True where the number of digits fits two algorithms and nothing else decides. 128 digits
        // under kAny are SHA-512 or BLAKE2b, hence improper; the same length under kNamedSha512 or
        // kNamedB2 is an entry.
        bool ambiguous = false;
    } cases[] = {
        {"text mode", kMd5sum, {abc + "  a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"binary mark", kMd5sum, {abc + " *a b.iso"}, Kind::Entry, Kind_(Algorithm::MD5), "a b.iso", ""},
        {"upper-case digits", kMd5sum, {"900150983CD24FB0D6963F7D28E17F72  a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"leading blanks", kMd5sum, {"  " + abc + "  a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"a tab, then the mark", kMd5sum, {abc + "\t*a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"one blank (md5 -r)", kMd5sum, {abc + " a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"one blank keeps a second", kMd5sum, {abc + " a.txt", abc + "  a.txt"}, Kind::Entry, Kind_(Algorithm::MD5), " a.txt", ""},
        {"two blanks want the mark", kMd5sum, {abc + "  a.txt", abc + " a.txt"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"escaped line end and backslash", kMd5sum, {"\\" + abc + "  new\\nline\\\\x"}, Kind::Entry, Kind_(Algorithm::MD5), "new\nline\\x", ""},
        {"escaped carriage return", kMd5sum, {"\\" + abc + "  a\\rb"}, Kind::Entry, Kind_(Algorithm::MD5), "a\rb", ""},
        {"unknown escape", kMd5sum, {"\\" + abc + "  a\\tb"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"backslash at the end", kMd5sum, {"\\" + abc + "  a\\"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"unescaped backslash kept", kMd5sum, {abc + "  back\\slash"}, Kind::Entry, Kind_(Algorithm::MD5), "back\\slash", ""},
        {"BSD tag", kMd5sum, {"MD5 (a.txt) = " + abc}, Kind::Entry, Kind_(Algorithm::MD5), "a.txt", ""},
        {"BSD tag, tight", kMd5sum, {"MD5(a (1).txt)=" + abc}, Kind::Entry, Kind_(Algorithm::MD5), "a (1).txt", ""},
        {"BSD tag, lower-case md5", kMd5sum, {"md5 (a.txt) = " + abc}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"SHA-256 tag", kMd5sum, {"SHA256 (a.txt) = " + abc}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"SHA-256 line", kMd5sum, {kSHA256 + "  a.txt"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"33 digits", kMd5sum, {abc + "0  a.txt"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"no name, so one blank and a name of one", kMd5sum, {abc + "  "}, Kind::Entry, Kind_(Algorithm::MD5), " ", ""},
        {"no name at all", kMd5sum, {abc + " "}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"garbage", kMd5sum, {"not a checksum"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"comment", kMd5sum, {"# " + abc + "  a.txt"}, Kind::Skipped, Kind_(Algorithm::MD5), "", ""},
        {"empty line", kMd5sum, {""}, Kind::Skipped, Kind_(Algorithm::MD5), "", ""},
        // md5sum's rules, met side by side with md5sum -c:
        {"blanks only", kMd5sum, {abc + "  a", " \t"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"comment after blanks", kMd5sum, {abc + "  a", "  # note"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"BSD tag, two blanks", kMd5sum, {"MD5  (a) = " + abc}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"BSD tag, a tab", kMd5sum, {"MD5\t(a) = " + abc}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"BSD tag, blank after the digest", kMd5sum, {"MD5 (a) = " + abc + " "}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"BSD tag, NUL after the digest", kMd5sum, {"MD5 (a) = " + abc + std::string(1, '\0') + "x"}, Kind::Entry, Kind_(Algorithm::MD5), "a", ""},
        {"BSD tag, a NUL inside the digest", kMd5sum, {"MD5 (a) = " + abc.substr(0, 31) + std::string(1, '\0') + "2"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"BSD tag, empty name", kMd5sum, {"MD5 () = " + abc}, Kind::Entry, Kind_(Algorithm::MD5), "", ""},
        {"name ends at a NUL", kMd5sum, {abc + "  a" + std::string(1, '\0') + "b"}, Kind::Entry, Kind_(Algorithm::MD5), "a", ""},
        {"NUL in an escaped name", kMd5sum, {"\\" + abc + "  a" + std::string(1, '\0') + "b"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"one blank, one character", kMd5sum, {abc + " *"}, Kind::Entry, Kind_(Algorithm::MD5), "*", ""},
        {"cksum: a tab after the tag", kCksumMd5, {"MD5\t(a) = " + abc}, Kind::Entry, Kind_(Algorithm::MD5), "a", ""},

        // sha256sum -c and cksum -a sha256 --check:
        {"SHA-256 list: a line", kSha256sum, {kSHA256 + "  a.txt"}, Kind::Entry, Kind_(Algorithm::SHA256), "a.txt", kSHA256},
        {"SHA-256 list: a tag", kSha256sum, {"SHA256 (a.txt) = " + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a.txt", kSHA256},
        {"SHA-256 list: a tight tag", kSha256sum, {"SHA256(a)=" + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"SHA-256 list: a tab after the tag", kSha256sum, {"SHA256\t(a) = " + kSHA256}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA-256 list: a length after the tag", kSha256sum, {"SHA256-256 (a) = " + kSHA256}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA-256 list: an MD5 tag", kSha256sum, {"MD5 (a) = " + abc}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA-256 list: an MD5 line", kSha256sum, {abc + "  a"}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA-256 list: no name at all", kSha256sum, {kSHA256 + " "}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA-256 list: the tag too short", kSha256sum, {"SHA256 (a) = " + abc}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"cksum: any one character after the tag", kCksumSha256, {"SHA256x(a) = " + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"cksum: two blanks after the tag", kCksumSha256, {"SHA256  (a) = " + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"cksum: the whole length named", kCksumSha256, {"SHA256-256 (a) = " + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"cksum: a shortened digest is refused", kCksumSha256, {"SHA256-128 (a) = " + kSHA256.substr(0, 32)}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"cksum: digits and a blank name nothing", kCksumSha256, {kSHA256 + " "}, Kind::Entry, Kind_(Algorithm::SHA256), "", kSHA256},

        // b2sum -c: the length in the tag (as strtoumax reads it) or in the number of digits.
        {"BLAKE2b tag", kB2sum, {"BLAKE2b (a) = " + kB2}, Kind::Entry, Kind_(Algorithm::BLAKE2b), "a", kB2},
        {"BLAKE2b-256 tag", kB2sum, {"BLAKE2b-256 (a) = " + kB2_256}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"BLAKE2b length in hexadecimal", kB2sum, {"BLAKE2b-0x100 (a) = " + kB2_256}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"BLAKE2b length in octal", kB2sum, {"BLAKE2b-0400 (a) = " + kB2_256}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"BLAKE2b length after a blank and a plus", kB2sum, {"BLAKE2b- +256 (a) = " + kB2_256}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"BLAKE2b length, a minus", kB2sum, {"BLAKE2b--256 (a) = " + kB2_256}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b length not whole bytes", kB2sum, {"BLAKE2b-252 (a) = " + kB2_256.substr(0, 63)}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b length past 512", kB2sum, {"BLAKE2b-520 (a) = " + kB2 + "ab"}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b tag and digits of another length", kB2sum, {"BLAKE2b-256 (a) = " + kB2}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b any one character after the tag", kB2sum, {"BLAKE2bX(a) = " + kB2}, Kind::Entry, Kind_(Algorithm::BLAKE2b), "a", kB2},
        {"BLAKE2b tag alone", kB2sum, {"BLAKE2b"}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b line of 256 bits", kB2sum, {kB2_256 + "  a"}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"BLAKE2b line of 8 bits", kB2sum, {"6b  a"}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 8), "a", "6b"},
        {"BLAKE2b line, digits and a blank", kB2sum, {"6b "}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 8), "", "6b"},
        {"BLAKE2b line, odd digits", kB2sum, {kB2_256.substr(0, 63) + "  a"}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},
        {"BLAKE2b line, 130 digits", kB2sum, {kB2 + "ab  a"}, Kind::Improper, Kind_(Algorithm::BLAKE2b), "", ""},

        // No algorithm chosen: the tag names it, read as its own tool reads it; else the length.
        {"any: a SHA-256 tag", kAny, {"SHA256 (a) = " + kSHA256}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"any: a SHA-256 tag, a tab", kAny, {"SHA256\t(a) = " + kSHA256}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"any: a BLAKE2b-256 tag", kAny, {"BLAKE2b-256 (a) = " + kB2_256}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
        {"any: tags of two algorithms", kAny, {"MD5 (a) = " + abc, "SHA1 (b) = " + kSHA1}, Kind::Entry, Kind_(Algorithm::SHA1), "b", kSHA1},
        {"any: 32 digits are MD5", kAny, {abc + "  a"}, Kind::Entry, Kind_(Algorithm::MD5), "a", ""},
        {"any: 40 digits are SHA-1", kAny, {kSHA1 + "  a"}, Kind::Entry, Kind_(Algorithm::SHA1), "a", kSHA1},
        {"any: 56 digits are SHA-224", kAny, {kSHA224 + "  a"}, Kind::Entry, Kind_(Algorithm::SHA224), "a", kSHA224},
        {"any: 64 digits are SHA-256", kAny, {kSHA256 + " *a"}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"any: 96 digits are SHA-384", kAny, {kSHA384 + "  a"}, Kind::Entry, Kind_(Algorithm::SHA384), "a", kSHA384},
        {"any: 128 digits are SHA-512 or BLAKE2b", kAny, {kSHA512 + "  a"}, Kind::Improper, Kind_(Algorithm::MD5), "", "", true},
        {"any: 48 digits are no algorithm's", kAny, {kSHA256.substr(0, 48) + "  a"}, Kind::Improper, Kind_(Algorithm::MD5), "", ""},
        {"any: garbage after SHA-256 is SHA-256's", kAny, {kSHA256 + "  a", "garbage"}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"any: a bad SHA-512 tag is SHA-512's", kAny, {abc + "  a", "SHA512 (a) = " + abc}, Kind::Improper, Kind_(Algorithm::SHA512), "", ""},
        {"any: the parting spans algorithms", kAny, {abc + " a", kSHA256 + "  b"}, Kind::Entry, Kind_(Algorithm::SHA256), " b", kSHA256},
        {"SHA256SUMS: 64 digits", kNamedSha256, {kSHA256 + "  a"}, Kind::Entry, Kind_(Algorithm::SHA256), "a", kSHA256},
        {"SHA256SUMS: 32 digits", kNamedSha256, {abc + "  a"}, Kind::Improper, Kind_(Algorithm::SHA256), "", ""},
        {"SHA256SUMS: an MD5 tag", kNamedSha256, {"MD5 (a) = " + abc}, Kind::Entry, Kind_(Algorithm::MD5), "a", ""},
        {"SHA512SUMS: 128 digits", kNamedSha512, {kSHA512 + "  a"}, Kind::Entry, Kind_(Algorithm::SHA512), "a", kSHA512},
        {"B2SUMS: 128 digits", kNamedB2, {kB2 + "  a"}, Kind::Entry, Kind_(Algorithm::BLAKE2b), "a", kB2},
        {"B2SUMS: 64 digits", kNamedB2, {kB2_256 + "  a"}, Kind::Entry, Kind_(Algorithm::BLAKE2b, 256), "a", kB2_256},
    };
    for (const auto& c : cases) {
        // A new parser for each row, since it carries what earlier lines settled, such as how
        // digest and name are parted. Sharing one would make a row depend on those above it.
        ChecksumListParser parser(c.algorithms);
        ChecksumLine line;
        // Each result replaces the one before, so the lines that only prepare the parser are not
        // checked themselves.
        for (const std::string& text : c.lines) line = parser.Parse(text);
        EXPECT_EQ(line.kind, c.kind) << c.row;
        // Compared for improper and skipped lines too: those must leave the name empty, not half
        // filled.
        EXPECT_EQ(line.name, c.name) << c.row;
        // For a skipped line the row's algorithm is only a filler and is not compared.
        if (c.kind == Kind::Skipped) continue;
        EXPECT_EQ(line.algorithm, c.algorithm) << c.row << ": " << ShownNameOf(line.algorithm);
        EXPECT_EQ(line.ambiguous, c.ambiguous) << c.row;
        if (c.kind == Kind::Entry) {
            // The digest is turned back into lower-case digits, whatever case the list used. That
            // is how the row with upper-case digits, which names no digest of its own, matches
            // abc.
            EXPECT_EQ(LowercaseHex(line.expected.View()), c.digits.empty() ? abc : Lower(c.digits)) << c.row;
        }
    }
}

// The rows fix the limits of the match. Only the last part of the path counts, so "dir/SHA512SUMS"
// names SHA-512 but "sha256sums/list" names nothing. A suffix such as ".sha256" needs a name
// before it, and "release_sha1sums" is taken where "notsha256sums" is not. ".asc" and ".txt" may
// follow a list name, ".gpg" may not.
TEST(AlgorithmOfListName, TheNamesListsAreGiven) {
    const struct {
        const char* name;
        // Empty where the name settles nothing; the rows with std::nullopt guard against matches
        // that are too generous.
        std::optional<Algorithm> algorithm;
    } cases[] = {
        {"SHA256SUMS", Algorithm::SHA256},
        {"dir/SHA512SUMS", Algorithm::SHA512},
        {"SHA1SUMS", Algorithm::SHA1},
        {"SHA224SUMS", Algorithm::SHA224},
        {"SHA384SUMS", Algorithm::SHA384},
        {"MD5SUMS", Algorithm::MD5},
        {"B2SUMS", Algorithm::BLAKE2b},
        {"sha256sums.txt", Algorithm::SHA256},
        {"sha256sum.txt", Algorithm::SHA256},
        {"SHA256SUMS.asc", Algorithm::SHA256},
        {"b2sums.txt", Algorithm::BLAKE2b},
        {"image.iso.sha256", Algorithm::SHA256},
        {"image.iso.SHA256", Algorithm::SHA256},
        {"image.iso.sha256sum", Algorithm::SHA256},
        {"image.iso.sha512", Algorithm::SHA512},
        {"image.iso.b2", Algorithm::BLAKE2b},
        {"image.iso.blake2b", Algorithm::BLAKE2b},
        {"image.iso.md5", Algorithm::MD5},
        {"image.iso.MD5", Algorithm::MD5},
        {"list.md5sum", Algorithm::MD5},
        {"release_sha1sums", Algorithm::SHA1},
        {"CHECKSUM", std::nullopt},
        {"-", std::nullopt},
        {"GOOD", std::nullopt},
        {"sha256", std::nullopt},
        {".sha256", std::nullopt},
        {"SHA256SUMS.gpg", std::nullopt},
        {"sha256sums/list", std::nullopt},
        {"notsha256sums", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(AlgorithmOfListName(c.name), c.algorithm) << c.name;
}

// The limit given to the source is 1000 bytes, so the line of 5000 is too long to be kept while
// the lines around it must come through unharmed.
TEST(LineSource, LinesInBoundedMemory) {
    const std::string text = "one\r\ntwo\n\n" + std::string(5000, 'x') + "\nlast";
    std::size_t at = 0;
    LineSource lines(
        [&](char* buffer, std::size_t size) {
            // At most 7 bytes a call, so line ends fall anywhere in a read. With room for all 7,
            // the first call gives "one", CR, LF and "tw", the second "o", two LFs and four of the
            // x's. At the end of the text the count is 0, which tells the source that nothing
            // follows.
            const std::size_t count = std::min<std::size_t>({size, text.size() - at, 7});  // a trickle
            std::memcpy(buffer, text.data() + at, count);
            at += count;
            return count;
        },
        1000);
    std::vector<std::string> read;
    for (std::string line; lines.Next(line);) read.push_back(line);
    // The CR of a CR LF is dropped, an empty line is still a line, and the last one needs no line
    // end. The overlong line comes back as "\n", which cannot be mistaken for a real line, as
    // those are given without their line end.
    EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "", "\n", "last"}));
}

// Lists as Windows' own tools write them, given in one read and a byte at a time; then the list
// read through them.
TEST(TextOfWindowsList, UnicodeListsReadAsTheirUtf8) {
    using namespace std::string_literals;
    const struct {
        const char* row;
        // The s suffix keeps the NUL bytes that half of most UTF-16 units consist of; a string
        // made from a plain literal would stop at the first. Literals are split after some \x
        // escapes because the escape takes in every hex digit that follows: "\xFEa" would be one
        // escape, not 0xFE and "a".
        std::string bytes;
        // A surrogate without its partner, or an odd last byte, becomes U+FFFD, which is EF BF BD.
        // For a whole pair, 3D D8 00 DE are the units D83D and DE00: 0x10000 + (0x3D << 10) +
        // 0x200 is U+1F600, or F0 9F 98 80 in UTF-8.
        std::string text;
    } cases[] = {
        {"plain bytes", "ab\xFF\xFE\r\n"s, "ab\xFF\xFE\r\n"s},
        {"empty", ""s, ""s},
        {"UTF-8's mark", "\xEF\xBB\xBF\xC3\xA5\n"s, "\xC3\xA5\n"s},
        {"UTF-8's mark alone", "\xEF\xBB\xBF"s, ""s},
        {"half a UTF-8 mark", "\xEF\xBBx"s, "\xEF\xBBx"s},
        {"a lone 0xFF", "\xFF"s, "\xFF"s},
        {"UTF-16's mark alone", "\xFF\xFE"s, ""s},
        {"UTF-16, CR LF", "\xFF\xFE" "a\0 \0\xE5\0\r\0\n\0"s, "a \xC3\xA5\r\n"s},
        {"UTF-16, a pair and U+20AC", "\xFF\xFE" "\x3D\xD8\x00\xDE\xAC\x20"s, "\xF0\x9F\x98\x80\xE2\x82\xAC"s},
        {"UTF-16, a lone high half, then a letter", "\xFF\xFE" "\x3D\xD8" "a\0"s, "\xEF\xBF\xBD" "a"s},
        {"UTF-16, a lone low half", "\xFF\xFE" "\x00\xDE" "a\0"s, "\xEF\xBF\xBD" "a"s},
        {"UTF-16, a high half at the end", "\xFF\xFE" "a\0\x3D\xD8"s, "a\xEF\xBF\xBD"s},
        {"UTF-16, an odd last byte", "\xFF\xFE" "a\0b"s, "a\xEF\xBF\xBD"s},
    };
    for (const auto& c : cases) {
        // One byte at a time splits the mark, each unit and each pair across reads. The other
        // value is one more than the whole list, so it never holds a read back and stays above
        // zero even for the empty list.
        for (const std::size_t trickle : {std::size_t{1}, c.bytes.size() + 1}) {
            std::size_t at = 0;
            // The wrapped reader is a reader itself, so it can stand wherever the plain one does.
            // The lambda holds the position by reference, which is why both live in the same
            // block.
            LineSource::Reader reader = TextOfWindowsList([&](char* buffer, std::size_t size) {
                const std::size_t count = std::min({size, c.bytes.size() - at, trickle});
                std::memcpy(buffer, c.bytes.data() + at, count);
                at += count;
                return count;
            });
            std::string text;
            // A surrogate pair makes four bytes of UTF-8 and this holds three, so the reader has
            // to keep the rest for the next call.
            char piece[3];  // smaller than what one read can make
            // Zero ends the loop, so the reader may return it only at the end of the list. A zero
            // given while it merely waits for the second byte of a unit would cut the text short
            // here.
            for (std::size_t count; (count = reader(piece, sizeof piece)) != 0;) text.append(piece, count);
            EXPECT_EQ(text, c.text) << c.row << ", " << trickle << " at a time";
        }
    }
    // Each byte is followed by a zero byte, which gives its UTF-16 unit in little-endian order.
    // This holds for characters up to U+00FF, whose code is the byte itself.
    const std::string list = "\xFF\xFE" + [] {
        std::string utf16;
        for (const char c : std::string(kAbc) + "  \xE5.txt\r\n") utf16 += {c, '\0'};  // U+00E5 is 0xE5
        return utf16;
    }();
    std::size_t at = 0;
    // Runs the whole chain: UTF-16 bytes become UTF-8, that is cut into lines, and the lines are
    // parsed into entries.
    ChecksumListReader reader("SUMS", TextOfWindowsList([&](char* buffer, std::size_t size) {
                                  const std::size_t count = std::min(size, list.size() - at);
                                  std::memcpy(buffer, list.data() + at, count);
                                  at += count;
                                  return count;
                              }),
                              {});
    ChecksumLine line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line.kind, Kind::Entry);
    // The unit E5 00 has become the two bytes C3 A5, and the CR before the line end is not part of
    // the name.
    EXPECT_EQ(line.name, "\xC3\xA5.txt");
    // Nothing follows the final line end, so there must be no extra empty line.
    EXPECT_FALSE(reader.Next(line));
}

// The limit counts the line's bytes without its line end, a CR LF's CR included in neither.
TEST(ChecksumListReader, LongestLineIsExact) {
    const std::size_t longest = ChecksumListReader::kLongestLine;
    // 34 bytes: 32 digits and two blanks. They count towards the line's length, so a line at the
    // limit has a name of the limit less 34.
    const std::string digest = std::string(kAbc) + "  ";
    const struct {
        const char* row;
        // Of digest, blanks and name together, without the line end.
        std::size_t length;
        const char* end;
        Kind kind;
    } cases[] = {
        {"at the limit", longest, "\n", Kind::Entry},
        {"at the limit, CR LF", longest, "\r\n", Kind::Entry},
        {"at the limit, no line end", longest, "", Kind::Entry},
        {"one byte more", longest + 1, "\n", Kind::Improper},
        {"one byte more, CR LF", longest + 1, "\r\n", Kind::Improper},
        {"one byte more, no line end", longest + 1, "", Kind::Improper},
    };
    for (const auto& c : cases) {
        // A second line follows only where the first has a line end; without one, its text would
        // run on into the long name and change the length under test.
        const std::string text =
            digest + std::string(c.length - digest.size(), 'n') + c.end + (*c.end ? std::string(kAbc) + "  next\n" : "");
        std::size_t at = 0;
        ChecksumListReader reader(
            "MD5SUMS",
            [&](char* buffer, std::size_t size) {
                const std::size_t count = std::min(size, text.size() - at);
                std::memcpy(buffer, text.data() + at, count);
                at += count;
                return count;
            },
            kMd5sum);
        ChecksumLine line;
        // A line past the limit is still given as one line, improper, rather than dropped or taken
        // for the end of the list.
        ASSERT_TRUE(reader.Next(line)) << c.row;
        EXPECT_EQ(line.kind, c.kind) << c.row;
        if (c.kind == Kind::Entry) {
            // The name must be whole, not cut: this is what tells a line that just fits from one
            // shortened to fit.
            EXPECT_EQ(line.name.size(), c.length - digest.size()) << c.row;
        } else {
            EXPECT_EQ(reader.LineText(), "\n") << c.row << ": too long to be kept";
        }
        if (*c.end) {
            ASSERT_TRUE(reader.Next(line)) << c.row;
            EXPECT_EQ(line.name, "next") << c.row << ": the line after it is read whole";
            // The overlong line counts as a single line, so the numbers shown to the user still
            // match the list.
            EXPECT_EQ(reader.LineNumber(), 2u) << c.row;
        }
    }
}

// NAME.MD5 holds the digest of NAME; ".md5" names no file and makes no entry (its name would
// be empty). Each line is given as it stands too, for the user to see an improper one.
TEST(ChecksumListReader, OnlyDigestIsTheEntryOfTheListsSubject) {
    using Line = std::tuple<Kind, std::string, DigestKind, std::string>;  // kind, name, algorithm, line
    const DigestKind md5 = Kind_(Algorithm::MD5), sha256 = Kind_(Algorithm::SHA256);
    const struct {
        const char* row;
        // Decides what a digest standing alone belongs to. The entry's name has no directory:
        // "dir/image.iso.MD5" gives "image.iso". "image.iso.Md5" in mixed case gives no subject.
        const char* listName;
        // The list's name does not override a chosen algorithm: 32 digits in "image.iso.md5" stay
        // improper under sha256sum's rules, and the warning names SHA-256.
        ListAlgorithms algorithms;
        std::string content;
        // Everything the reader gives, improper lines included. Skipped lines are not given, yet
        // they count as lines: in "a second line" the "#" line does not appear here, but its
        // presence alone makes the digest before it improper.
        std::vector<Line> lines;
    } cases[] = {
        {"NAME.MD5", "dir/image.iso.MD5", kMd5sum, kAbc, {{Kind::Entry, "image.iso", md5, kAbc}}},
        {"NAME.MD5, line end", "image.iso.md5", kMd5sum, std::string(kAbc) + "\r\n", {{Kind::Entry, "image.iso", md5, kAbc}}},
        {"a second line", "image.iso.md5", kMd5sum, std::string(kAbc) + "\n#\n", {{Kind::Improper, "", md5, kAbc}}},
        {"a second, improper line", "image.iso.md5", kMd5sum, std::string(kAbc) + "\nx\n",
         {{Kind::Improper, "", md5, kAbc}, {Kind::Improper, "", md5, "x"}}},
        {"a second line, then an entry", "image.iso.sha256", kNamedSha256, kSHA256 + "\n" + kSHA256 + "  b\n",
         {{Kind::Improper, "", sha256, kSHA256}, {Kind::Entry, "b", sha256, kSHA256 + "  b"}}},
        {"no subject", "./.md5", kMd5sum, kAbc, {{Kind::Improper, "", md5, kAbc}}},
        {"not the program's own", "MD5SUMS", kMd5sum, kAbc, {{Kind::Improper, "", md5, kAbc}}},
        {"mixed case", "image.iso.Md5", kMd5sum, kAbc, {{Kind::Improper, "", md5, kAbc}}},
        {"NAME.sha256", "image.iso.sha256", kNamedSha256, kSHA256, {{Kind::Entry, "image.iso", sha256, kSHA256}}},
        {"NAME.SHA256 under sha256sum's rules", "image.iso.SHA256", kSha256sum, kSHA256, {{Kind::Entry, "image.iso", sha256, kSHA256}}},
        {"NAME.sha256 of 32 digits", "image.iso.sha256", kNamedSha256, kAbc, {{Kind::Improper, "", sha256, kAbc}}},
        {"NAME.md5 under sha256sum's rules", "image.iso.md5", kSha256sum, kAbc, {{Kind::Improper, "", sha256, kAbc}}},
        {"NAME.b2", "image.iso.b2", kNamedB2, kB2, {{Kind::Entry, "image.iso", Kind_(Algorithm::BLAKE2b), kB2}}},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        ChecksumListReader reader(
            c.listName,
            [&](char* buffer, std::size_t size) {
                const std::size_t count = std::min(size, c.content.size() - at);
                std::memcpy(buffer, c.content.data() + at, count);
                at += count;
                return count;
            },
            c.algorithms);
        std::vector<Line> lines;
        // Whether a lone digest is an entry depends on there being a second line, so the reader
        // must look ahead before it gives the first. LineText still has to be the text of the line
        // just given: abc's digest first, and "x" only with the next call.
        for (ChecksumLine line; reader.Next(line);) lines.emplace_back(line.kind, line.name, line.algorithm, reader.LineText());
        EXPECT_EQ(lines, c.lines) << c.row;
    }
}

// The directory stays in the subject here, unlike in an entry's name. A name with nothing before
// the suffix has no subject, and neither has "MD5SUMS", where MD5 is not a suffix.
TEST(SignatureFileSubject, OnlyTheProgramsOwnSuffix) {
    EXPECT_EQ(SignatureFileSubject("dir/image.iso.MD5"), "dir/image.iso");
    EXPECT_EQ(SignatureFileSubject("image.iso.md5"), "image.iso");
    EXPECT_EQ(SignatureFileSubject("MD5SUMS"), std::nullopt);
    EXPECT_EQ(SignatureFileSubject(".md5"), std::nullopt);
}

// The same size and seed give the same bytes, so a failure can be repeated, and the seed tells
// messages of one size apart. The term i * 31 alone repeats every 256 bytes; i >> 8 shifts each
// such stretch. With seed 1, byte 0 is 7 and byte 256 is 8.
QByteArray Bytes(std::size_t size, int seed) {
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[static_cast<qsizetype>(i)] = static_cast<char>(i * 31 + seed * 7 + (i >> 8));
    return bytes;
}

// Each lane its own message; every lane's digest is the one-file kernel's.
class LaneKernelTest : public ::testing::TestWithParam<int> {};

TEST_P(LaneKernelTest, EachLaneIsTheOneFileDigest) {
    const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(GetParam());
    // A width without a kernel here skips its case instead of failing, so the suite can run on any
    // processor.
    if (!kernel.kernel) GTEST_SKIP() << GetParam() << " lanes are not available on this processor";
    // Whole blocks only, 37 * 64 = 2368 bytes, as the kernel takes no partial ones. They are fed
    // as 20 and then 17.
    constexpr std::size_t kBlocks = 37;
    std::vector<QByteArray> messages;
    md5::LaneStates states{};
    const std::uint8_t* blocks[md5::kMaxLanes];
    for (int lane = 0; lane < kernel.lanes; ++lane) {
        messages.push_back(Bytes(kBlocks * 64, lane));
        // The pointer stays good when the vector grows: moving or copying a QByteArray leaves its
        // shared bytes where they are, and constData() makes no copy of its own.
        blocks[lane] = reinterpret_cast<const std::uint8_t*>(messages.back().constData());
        // Every lane starts as a new MD5 does. The word comes first in the index and the lane
        // second, so the same word of all lanes lies side by side.
        for (int w = 0; w < 4; ++w) states.words[w][lane] = md5::kInitialState[w];
    }
    // In two calls, as a batch feeds them.
    kernel.kernel(states, blocks, 20);
    // The test moves each lane on by the 20 blocks already done, 1280 bytes. The states are left
    // alone, as the second call continues from them.
    for (int lane = 0; lane < kernel.lanes; ++lane) blocks[lane] += 20 * 64;
    kernel.kernel(states, blocks, kBlocks - 20);
    for (int lane = 0; lane < kernel.lanes; ++lane) {
        std::uint32_t state[4];
        // Gathers one lane's four words into the order the one-file code uses.
        for (int w = 0; w < 4; ++w) state[w] = states.words[w][lane];
        MD5Context context;
        // The kernel did no padding, so the one-file code takes over at the lane's state. It needs
        // the block count because MD5's padding ends in the message length, here 2368 bytes or
        // 18944 bits; a wrong count would give a wrong digest even from a right state.
        MD5Resume(context, state, kBlocks);
        MD5Digest digest;
        MD5Final(context, digest);
        EXPECT_EQ(Hex(digest), Hex(StringDigest(messages[static_cast<std::size_t>(lane)]))) << "lane " << lane;
    }
}

// The name function makes a failure show its width, as in "Lanes8". GoogleTest accepts only
// letters, digits and underscores there, and no name twice.
INSTANTIATE_TEST_SUITE_P(Widths, LaneKernelTest, ::testing::Values(1, 4, 8, 16),
                         [](const auto& info) { return "Lanes" + std::to_string(info.param); });

// Files of different lengths, ending in different blocks, and files that fail, digested at once.
TEST(DigestFileBatch, EveryFileAsIfAlone) {
    QTemporaryDir folder;
    // A file's index here is also its id in the batch. The content is kept beside the path so that
    // the expected digest does not depend on reading the file back.
    std::vector<std::pair<std::u16string, QByteArray>> files;
    // 55 and 56 lie on either side of MD5's padding limit: a one bit's byte and an eight-byte
    // length fit after 55 bytes in a block of 64, while 56 need a second block. 63 to 65 do the
    // same for the block itself, and zero bytes must still give a digest.
    const std::size_t sizes[] = {0, 1, 55, 56, 63, 64, 65, 4095, 65536 - 1, 65536, 65536 + 1, 200000, 3 * 65536 + 17};
    // 13 sizes in three rounds make 39 files. The round is also the seed, so files of one size
    // still differ and a digest handed to the wrong file shows, except for the empty ones.
    for (int round = 0; round < 3; ++round) {  // more files than lanes
        for (const std::size_t size : sizes) {
            const QString path = folder.filePath(QString("%1-%2").arg(round).arg(size));
            // Closed, and so written out, at the end of each turn of the loop, before the batch
            // opens it.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray content = Bytes(size, round);
            file.write(content);
            files.emplace_back(path.toStdU16String(), content);
        }
    }
    // Ids below this have a digest to expect. The three after it are the missing file, the FIFO
    // and the folder, in that order, and the checks at the end rely on it.
    const std::size_t good = files.size();
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(folder.filePath("fifo").toLocal8Bit().constData(), 0600), 0);
    files.emplace_back(folder.filePath("missing").toStdU16String(), QByteArray());
    files.emplace_back(folder.filePath("fifo").toStdU16String(), QByteArray());
    files.emplace_back(folder.path().toStdU16String(), QByteArray());

    for (const unsigned threads : {1u, 2u}) {
        // Keyed by id, since files may finish in another order than they were added.
        std::map<std::size_t, FileBatchResult> results;
        BytesCount bytes;
        // The callback fills the map without a lock, so even with two threads the batch must not
        // run it twice at once. The map and the byte count are declared before the batch and
        // therefore outlive it.
        FileBatch batch(
            [&](std::span<const FileBatchResult> done) {
                // The emplace fails for an id already there, so a file reported twice is caught.
                for (const FileBatchResult& result : done) EXPECT_TRUE(results.emplace(result.id, result).second);
            },
            {}, &bytes, threads);
        for (std::size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(batch.Add(i, files[i].first));
        // Results are complete only after this returns; nothing below may be read earlier.
        batch.Finish();
        // Together with the check for duplicates: every file is reported once, the failing ones
        // included.
        ASSERT_EQ(results.size(), files.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < good; ++i) {
            EXPECT_EQ(results[i].outcome, FileBatchResult::Outcome::Digest) << i;
            EXPECT_EQ(Hex(results[i].digest), Hex(StringDigest(files[i].second))) << files[i].second.size();
            total += static_cast<std::uint64_t>(files[i].second.size());
        }
        // Failed files add nothing to the count. One round is 597632 bytes, so the three make
        // 1792896.
        EXPECT_EQ(bytes.Done(), total);
        EXPECT_EQ(results[good].outcome, FileBatchResult::Outcome::CannotOpen);
        // The C library's English text for ENOENT, passed on as it is.
        EXPECT_EQ(results[good].reason, "No such file or directory");
        EXPECT_EQ(results[good + 1].outcome, FileBatchResult::Outcome::CannotOpen) << "a FIFO is refused, never waited on";
        EXPECT_EQ(results[good + 2].outcome, FileBatchResult::Outcome::CannotOpen);
    }
}

// A file cut short while the batch reads it: told as changed, never given a digest. The cut
// comes as the small file beside it ends, after the large one's first piece was read.
TEST(DigestFileBatch, FileCutShortWhileReadIsChanged) {
    QTemporaryDir folder;
    const QString large = folder.filePath("large"), small = folder.filePath("small");
    for (const auto& [path, size] : {std::pair{large, 200000}, std::pair{small, 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes(static_cast<std::size_t>(size), 1));
    }
    const std::u16string paths[] = {large.toStdU16String(), small.toStdU16String()};
    std::map<std::size_t, FileBatchResult> results;
    // One thread, so the large file cannot be read to its end elsewhere while the callback for the
    // small one runs.
    FileBatch batch(
        [&](std::span<const FileBatchResult> done) {
            for (const FileBatchResult& result : done) {
                // Id 1 is the small file. Its one byte is finished long before the 200000 of the
                // large file, so its result serves as the signal that the large one is under way.
                if (result.id == 1) {
                    // Shortens the file from 200000 bytes to 10, below what has already been read,
                    // so later reads meet the end of the file far too early.
                    EXPECT_TRUE(QFile(large).resize(10));
                }
                results.emplace(result.id, result);
            }
        },
        {}, nullptr, 1);
    // Both go in with one call, so that they are read side by side. Added one after the other, the
    // large file might be further along, or done, by the time the small one ends.
    std::vector<FileBatchFile> both = {{0, paths[0], {}, {}}, {1, paths[1], {}, {}}};
    ASSERT_TRUE(batch.Add(both));
    batch.Finish();
    // A changed file still gets its result: it is reported, not silently left out.
    ASSERT_EQ(results.size(), 2u);
    // The small file is untouched by the trouble beside it and keeps its digest.
    EXPECT_EQ(results[1].outcome, FileBatchResult::Outcome::Digest);
    EXPECT_EQ(results[0].outcome, FileBatchResult::Outcome::Changed);
}

}  // namespace
