// SPDX-License-Identifier: MIT
// The lines of a checksum list, in every common form, of every algorithm coreutils checks: GNU
// lines ("<hex>  name", "<hex> *name", the backslash-escaped form for names holding a line break
// or a backslash, CR LF line ends), BSD tags ("SHA256 (name) = <hex>", "BLAKE2b-256 (name) =
// <hex>"), and this program's own NAME.MD5, which holds the digits of the file NAME and nothing
// else (NAME.sha256 and the others' the same). Names are bytes, as the list holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"

// Which algorithm each line of a list is read as.
struct ListAlgorithms {
    // Every line is of this one, as a tool reads its own lists (sha256sum -c: SHA-256 lines only,
    // a line of another tag is improper) or cksum -a ALGO --check. Nothing: a BSD line names its
    // own, as cksum --check reads them, and an untagged line is `untagged`'s, else its length's.
    std::optional<DigestAlgorithm> only;
    // With `only`: its tags read as cksum reads them (any one character between the tag and the
    // '(', a length after a '-'), not as the tool of the algorithm does.
    bool cksumTags = false;
    // Without `only`: the algorithm of an untagged line, from the list's name (SHA256SUMS).
    std::optional<DigestAlgorithm> untagged;
};

struct ChecksumLine {
    enum class Kind {
        Entry,     // `expected` is the digest of the file `name`
        Skipped,   // a blank line or a # comment
        Improper,  // not a line of any form (garbage, a digest of no algorithm): counted, never checked
    };
    Kind kind = Kind::Improper;
    // Entry: the algorithm and length of `expected`. Improper: the one a warning about the line
    // names, as the tools name theirs (the list's, else the line's tag, else the last entry's).
    DigestKind algorithm;
    Digest expected;
    std::string name;
    // Improper: an untagged line of 128 digits where neither the list's name nor the command says
    // whether it is SHA-512 or BLAKE2b.
    bool ambiguous = false;
};

// Reads a list line by line, as sha256sum -c (and the others, and cksum --check) read it. The first
// untagged line decides whether name and digest are parted by one blank or by a blank and ' ' or
// '*' (the mark of binary mode), and the lines after it in the same list are read the same way
// (the tools carry that choice on to the next list; here each list makes its own).
class ChecksumListParser {
public:
    explicit ChecksumListParser(ListAlgorithms algorithms = {}) : algorithms_(algorithms) {}
    // One line without its line end ("\n", or "\r\n").
    ChecksumLine Parse(std::string_view line);

private:
    enum class Parting { Unknown, OneBlank, BlankAndMark };
    ChecksumLine Tagged(std::string_view rest, DigestAlgorithm algorithm, bool cksumReading, bool escaped);
    ChecksumLine Untagged(std::string_view rest, std::optional<DigestAlgorithm> algorithm, bool cksumReading, bool escaped);
    DigestAlgorithm WarnedAlgorithm(std::optional<DigestAlgorithm> tagged) const;

    ListAlgorithms algorithms_;
    Parting parting_ = Parting::Unknown;
    DigestAlgorithm lastEntry_ = DigestAlgorithm::MD5;
};

// The algorithm the list's name says its untagged lines are: SHA256SUMS, sha256sums.txt, NAME.sha256,
// NAME.sha256sum, B2SUMS, NAME.b2, MD5SUMS, NAME.md5, ... in either case; nothing for a name that
// says none (CHECKSUM, "-").
std::optional<DigestAlgorithm> AlgorithmOfListName(std::string_view listName);

// The 16 bytes of an MD5 digest.
MD5Digest ToMD5Digest(const Digest& digest);

// Lines from a reader of bytes (a file or standard input), each without its line end ("\n", or
// "\r\n"), in bounded memory: a line of more than `longest` bytes without its line end is given
// as one that holds only "\n", which no form accepts.
class LineSource {
public:
    using Reader = std::function<std::size_t(char* buffer, std::size_t size)>;  // 0 at the end
    LineSource(Reader reader, std::size_t longest) : reader_(std::move(reader)), longest_(longest) {}
    // False at the end. Throws what the reader throws.
    bool Next(std::string& line);

private:
    Reader reader_;
    std::size_t longest_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool atEnd_ = false;
};

// The name of the file a list checks in the program's own form (NAME.MD5 or NAME.md5 holds the
// digest of NAME), or nothing for any other list name.
std::optional<std::string> SignatureFileSubject(std::string_view listName);

// The folder the names of a list are taken from, as md5sum -c run there takes them: the list's
// own ("" for the current one).
std::string FolderOfList(const std::string& listName);
// A name of the list as a path: itself when absolute, else within `folder`.
std::string FilePath(const std::string& folder, const std::string& name);

// The file name, without its folder, that a list holding only a digest is the digest of
// ("x/a.iso.MD5" gives "a.iso", "a.iso.sha256" too), with the algorithm its suffix names, or nothing.
struct ListSubject {
    std::string name;
    DigestAlgorithm algorithm;
};
std::optional<ListSubject> SubjectFileName(std::string_view listName);

// The entries and improper lines of one list as it is read, blank lines and comments passed over;
// a list named NAME.MD5 whose one line is the 32 digits alone gives the entry of NAME (its name
// without the folder), and NAME.sha256 with the 64 of SHA-256 the same, where the list's
// algorithms take that algorithm.
class ChecksumListReader {
public:
    // A line of at most this many bytes, its line end not counted, can name a file; a longer
    // one is improper.
    static constexpr std::size_t kLongestLine = 1 << 20;

    ChecksumListReader(std::string listName, LineSource::Reader reader, ListAlgorithms algorithms)
        : listName_(std::move(listName)), lines_(std::move(reader), kLongestLine), parser_(algorithms), algorithms_(algorithms) {}
    // The next entry or improper line; false at the end of the list. Throws what the reader throws.
    bool Next(ChecksumLine& line);
    // The number of the line Next gave last, from 1, and that line as it stands in the list,
    // without its line end ("\n" for one too long to be kept).
    std::uint64_t LineNumber() const { return lineNumber_; }
    const std::string& LineText() const { return lineText_; }
    std::size_t Entries() const { return entries_; }
    std::size_t Improper() const { return improper_; }

private:
    std::string listName_;
    LineSource lines_;
    ChecksumListParser parser_;
    ListAlgorithms algorithms_;
    std::uint64_t lineCount_ = 0;
    std::uint64_t lineNumber_ = 0;
    std::size_t entries_ = 0;
    std::size_t improper_ = 0;
    std::string lineText_;
    struct LoneLine {
        ChecksumLine entry;     // what the first line is if it is the only one
        ChecksumLine improper;  // and what it is if another comes
        std::string text;
    };
    std::optional<LoneLine> LoneDigest(std::string_view text, const ChecksumLine& improper) const;
    std::optional<LoneLine> onlyLine_;
    std::string pending_;                      // the line read after it, not yet given
    bool havePending_ = false;
    bool ended_ = false;
};
