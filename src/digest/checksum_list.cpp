// SPDX-License-Identifier: MIT
#include "digest/checksum_list.h"

namespace {

// Turns the bytes of a checksum list into entries, each an MD5 digest with the file name it
// belongs to. ChecksumListReader::Next pulls lines from LineSource, which cuts them out of a
// buffer it refills, and passes each to ChecksumListParser::Parse until one yields an entry. The
// parser remembers how the first GNU line parts digest and name, so one parser has to see a list's
// lines in order. FolderOfList and FilePath resolve a name against the folder the list is in.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The backslash escapes md5sum writes: \\, \n and \r. Nothing for any other escape.
std::optional<std::string> Unescaped(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result += name[i];
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end has none and spoils the
        // whole name.
        if (++i == name.size()) return std::nullopt;
        switch (name[i]) {
            case '\\': result += '\\'; break;
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            default: return std::nullopt;
        }
    }
    return result;
}

ChecksumLine Entry(const MD5Digest& digest, std::string name) {
    ChecksumLine line;
    line.kind = ChecksumLine::Kind::Entry;
    line.expected = digest;
    line.name = std::move(name);
    return line;
}

}  // namespace

std::optional<MD5Digest> DigestFromHex(std::string_view hex) {
    // Exactly 32 digits, so trailing blanks or a cut-off digest are refused, and the indexing
    // below stays in range.
    if (hex.size() != 32) return std::nullopt;
    MD5Digest digest;
    for (int i = 0; i < 16; ++i) {
        const int high = HexValue(hex[2 * i]), low = HexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        digest.Bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

ChecksumLine ChecksumListParser::Parse(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return {ChecksumLine::Kind::Skipped, {}, {}};
    const bool escaped = line[at] == '\\';
    if (escaped) ++at;
    std::string_view rest = line.substr(at);

    // BSD tag: MD5 (name) = digest, the name up to the last ')'.
    if (rest.substr(0, 3) == "MD5") {
        std::size_t open = 3;
        while (open < rest.size() && IsBlank(rest[open])) ++open;
        // Searching from the right keeps brackets inside the name: "MD5 (a(1).txt) = ..." has open
        // 4 and close 13, giving the 8 characters "a(1).txt".
        const std::size_t close = rest.rfind(')');
        if (open < rest.size() && rest[open] == '(' && close != std::string_view::npos && close > open) {
            std::size_t equals = close + 1;
            while (equals < rest.size() && IsBlank(rest[equals])) ++equals;
            if (equals < rest.size() && rest[equals] == '=') {
                std::size_t digits = equals + 1;
                while (digits < rest.size() && IsBlank(rest[digits])) ++digits;
                const auto digest = DigestFromHex(rest.substr(digits));
                auto name = escaped ? Unescaped(rest.substr(open + 1, close - open - 1))
                                    : std::optional<std::string>(rest.substr(open + 1, close - open - 1));
                // A tag line that fails here falls through to the GNU form, where its 'M' is no
                // hex digit, so it yields no entry.
                if (digest && name && !name->empty()) return Entry(*digest, std::move(*name));
            }
        }
    }

    // GNU: digest, one blank, then (in the parting the first such line set) ' ' or '*', and the name.
    const auto digest = DigestFromHex(rest.substr(0, 32));
    // At least 34 characters, so that rest[33] below exists.
    if (!digest || rest.size() < 34 || !IsBlank(rest[32])) return {};
    std::size_t name = 33;
    if (parting_ == Parting::Unknown) {
        // With two blanks after the digest the name starts at 34; with one it starts at 33. Once
        // OneBlank is set, a later second blank belongs to the name.
        parting_ = rest[33] == ' ' || rest[33] == '*' ? Parting::BlankAndMark : Parting::OneBlank;
    }
    if (parting_ == Parting::BlankAndMark) {
        if (rest[33] != ' ' && rest[33] != '*') return {};
        ++name;
    }
    auto unescaped = escaped ? Unescaped(rest.substr(name)) : std::optional<std::string>(rest.substr(name));
    if (!unescaped || unescaped->empty()) return {};
    return Entry(*digest, std::move(*unescaped));
}

bool LineSource::Next(std::string& line) {
    for (;;) {
        const std::size_t end = buffer_.find('\n', start_);
        // Without a newline, what is left counts as a line only at the end of the input, so a
        // final newline adds no empty line.
        if (end != std::string::npos || (atEnd_ && start_ < buffer_.size())) {
            const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
            line.assign(buffer_, start_, stop - start_);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            start_ = end == std::string::npos ? buffer_.size() : end + 1;
            return true;
        }
        if (atEnd_) return false;
        buffer_.erase(0, start_);
        start_ = 0;
        // The buffer now holds just the start of one unfinished line, so its size is that line's
        // length so far.
        if (buffer_.size() > longest_) {
            // Far too long for any name: the rest of the line is read and dropped.
            char piece[65536];
            std::size_t count;
            std::size_t newline = std::string::npos;
            while (newline == std::string::npos && (count = reader_(piece, sizeof piece)) != 0) {
                const std::string_view read(piece, count);
                newline = read.find('\n');
                // What follows the newline already belongs to the next line and must be kept.
                if (newline != std::string_view::npos) buffer_.assign(read.substr(newline + 1));
            }
            if (newline == std::string::npos) {
                buffer_.clear();
                atEnd_ = true;
            }
            // No ordinary line can contain a newline, so this one stands for the dropped line: it
            // is still counted, and the parser finds no digest in it.
            line.assign(1, '\n');
            return true;
        }
        char piece[65536];
        const std::size_t count = reader_(piece, sizeof piece);
        if (count == 0) atEnd_ = true;
        buffer_.append(piece, count);
    }
}

std::optional<std::string> SignatureFileSubject(std::string_view listName) {
    if (listName.size() <= 4) return std::nullopt;
    const std::string_view suffix = listName.substr(listName.size() - 4);
    if (suffix != ".MD5" && suffix != ".md5") return std::nullopt;
    return std::string(listName.substr(0, listName.size() - 4));
}

bool ChecksumListReader::Next(ChecksumLine& entry) {
    std::string line;
    while (!ended_ && lines_.Next(line)) {
        ++lineCount_;
        ChecksumLine parsed = parser_.Parse(line);
        if (parsed.kind == ChecksumLine::Kind::Improper) {
            ++improper_;
            // A digest standing alone fails in Parse for want of a name; it is kept in case the
            // list turns out to have no other line.
            if (lineCount_ == 1) onlyLineDigest_ = DigestFromHex(line);
        } else if (parsed.kind == ChecksumLine::Kind::Entry) {
            ++entries_;
            entry = std::move(parsed);
            return true;
        }
    }
    ended_ = true;
    // A one-line list holding a bare digest takes its name from the list itself: "dir/a.iso.md5"
    // gives "a.iso". The line moves from the improper count to the entries, and the reset makes
    // the next call return false.
    if (onlyLineDigest_ && lineCount_ == 1 && entries_ == 0) {
        if (const auto subject = SignatureFileSubject(listName_)) {
            const std::size_t slash = subject->rfind('/');
            entry = {ChecksumLine::Kind::Entry, *onlyLineDigest_,
                     slash == std::string::npos ? *subject : subject->substr(slash + 1)};
            onlyLineDigest_.reset();
            --improper_;
            ++entries_;
            return true;
        }
    }
    return false;
}

std::string FolderOfList(const std::string& listName) {
    const std::size_t slash = listName.rfind('/');
    if (slash == std::string::npos) return {};
    // A slash at position 0 is kept, so "/a.md5" gives "/" and not the empty text that means no
    // folder.
    return listName.substr(0, slash == 0 ? 1 : slash);
}

std::string FilePath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.front() == '/') return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
