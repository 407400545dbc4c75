// SPDX-License-Identifier: MIT
// The lines of a checksum list, in every common form: GNU md5sum ("<32 hex>  name", "<32 hex>
// *name", the backslash-escaped form for names holding a line break or a backslash, CR LF line
// ends), BSD tags ("MD5 (name) = <32 hex>"), and this program's own NAME.MD5, which holds the 32
// digits of the file NAME and nothing else. Names are bytes, as the list holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/md5.h"

struct ChecksumLine {
    enum class Kind {
        Entry,     // `expected` is the digest of the file `name`
        Skipped,   // a blank line or a # comment
        Improper,  // not an MD5 line (garbage, another hash's list): counted, never checked
    };
    Kind kind = Kind::Improper;
    MD5Digest expected{};
    std::string name;
};

// Reads a list line by line, as md5sum -c reads it. The first untagged line decides whether name
// and digest are parted by one blank or by a blank and ' ' or '*' (the mark of binary mode), and
// the lines after it in the same list are read the same way (md5sum carries that choice on to the
// next list; here each list makes its own).
class ChecksumListParser {
public:
    // One line without its line end ("\n", or "\r\n").
    ChecksumLine Parse(std::string_view line);

private:
    enum class Parting { Unknown, OneBlank, BlankAndMark };
    Parting parting_ = Parting::Unknown;
};

// The 32 hexadecimal digits (either case) as a digest; nothing for anything else.
std::optional<MD5Digest> DigestFromHex(std::string_view hex);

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

// The file name, without its folder, that a list in the program's own form is the digest of
// ("x/a.iso.MD5" gives "a.iso"), or nothing.
std::optional<std::string> SubjectFileName(std::string_view listName);

// The entries and improper lines of one list as it is read, blank lines and comments passed over;
// a list named NAME.MD5 whose one line is the 32 digits alone gives the entry of NAME (its name
// without the folder).
class ChecksumListReader {
public:
    // A line of at most this many bytes, its line end not counted, can name a file; a longer
    // one is improper.
    static constexpr std::size_t kLongestLine = 1 << 20;

    ChecksumListReader(std::string listName, LineSource::Reader reader)
        : listName_(std::move(listName)), lines_(std::move(reader), kLongestLine) {}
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
    std::uint64_t lineCount_ = 0;
    std::uint64_t lineNumber_ = 0;
    std::size_t entries_ = 0;
    std::size_t improper_ = 0;
    std::string lineText_;
    std::optional<MD5Digest> onlyLineDigest_;  // the first line, while it may be the only one
    std::string onlyLineText_;
    std::string pending_;                      // the line read after it, not yet given
    bool havePending_ = false;
    bool ended_ = false;
};
