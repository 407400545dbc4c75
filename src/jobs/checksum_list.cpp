// SPDX-License-Identifier: MIT
#include "jobs/checksum_list.h"

#include <algorithm>

namespace {

#if defined(_WIN32)
// Both part folders on Windows; names this program joins take the first.
constexpr char kSeparators[] = "\\/";
#else
constexpr char kSeparators[] = "/";
#endif

// A name that does not lie within the folder it is found from. Windows: also "C:\x", "C:x"
// (on drive C whatever the folder), "\\server\share\x" and "\x" (on the current drive).
bool IsAbsolute(const std::string& name) {
#if defined(_WIN32)
    if (name.size() >= 2 && name[1] == ':') return true;
    return name.front() == '/' || name.front() == '\\';
#else
    return name.front() == '/';
#endif
}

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

// A name as the list holds it: unescaped when the line is marked, where a NUL is refused; as it
// stands otherwise, where it ends at a NUL (md5sum reads it as a C string).
std::optional<std::string> Named(std::string_view name, bool escaped) {
    if (escaped) {
        if (name.find('\0') != std::string_view::npos) return std::nullopt;
        return Unescaped(name);
    }
    return std::string(name.substr(0, name.find('\0')));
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
    // As md5sum: only a '#' in the first column makes a comment, and only an empty line is
    // passed over; a line of blanks, or a comment after blanks, is improper.
    if (line.empty() || line.front() == '#') return {ChecksumLine::Kind::Skipped, {}, {}};
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const bool escaped = at < line.size() && line[at] == '\\';
    if (escaped) ++at;
    const std::string_view rest = line.substr(at);

    // BSD tag: "MD5 (name) = digest" with at most one space before the '(', the name up to the
    // last ')'. The name may be empty: it is then a file that cannot be opened, as for md5sum.
    if (rest.substr(0, 3) == "MD5") {
        std::size_t open = 3;
        if (open < rest.size() && rest[open] == ' ') ++open;
        if (open >= rest.size() || rest[open] != '(') return {};
        const std::string_view tagged = rest.substr(open + 1);
        const std::size_t close = tagged.rfind(')');
        if (close == std::string_view::npos) return {};
        std::size_t equals = close + 1;
        while (equals < tagged.size() && IsBlank(tagged[equals])) ++equals;
        if (equals == tagged.size() || tagged[equals] != '=') return {};
        std::size_t digits = equals + 1;
        while (digits < tagged.size() && IsBlank(tagged[digits])) ++digits;
        // The digits end the line, or a NUL does: md5sum reads the line as a C string there.
        const std::string_view hex = tagged.substr(digits);
        const auto digest = DigestFromHex(hex.substr(0, hex.find('\0')));
        auto name = Named(tagged.substr(0, close), escaped);
        if (!digest || !name) return {};
        return Entry(*digest, std::move(*name));
    }

    // GNU: 32 digits, a blank, then (in the parting the first such line of the list set) ' ' or
    // '*', and the name: every byte to the line's end.
    if (rest.size() < 34) return {};
    const auto digest = DigestFromHex(rest.substr(0, 32));
    if (!digest || !IsBlank(rest[32])) return {};
    std::size_t name = 33;
    if (rest.size() - name == 1 || (rest[name] != ' ' && rest[name] != '*')) {
        if (parting_ == Parting::BlankAndMark) return {};
        parting_ = Parting::OneBlank;
    } else if (parting_ != Parting::OneBlank) {
        parting_ = Parting::BlankAndMark;
        ++name;
    }
    auto named = Named(rest.substr(name), escaped);
    if (!named) return {};
    return Entry(*digest, std::move(*named));
}

bool LineSource::Next(std::string& line) {
    for (;;) {
        const std::size_t end = buffer_.find('\n', start_);
        if (end != std::string::npos || (atEnd_ && start_ < buffer_.size())) {
            const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
            std::string_view found(buffer_.data() + start_, stop - start_);
            if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
            if (found.size() > longest_) {
                line.assign(1, '\n');
            } else {
                line.assign(found);
            }
            start_ = end == std::string::npos ? buffer_.size() : end + 1;
            return true;
        }
        if (atEnd_) return false;
        buffer_.erase(0, start_);
        start_ = 0;
        // One byte more than the longest line may be its CR: past that, the line is too long
        // whatever follows, and the rest of it is read and dropped.
        if (buffer_.size() > longest_ + 1) {
            char piece[65536];
            std::size_t count;
            std::size_t newline = std::string::npos;
            while (newline == std::string::npos && (count = reader_(piece, sizeof piece)) != 0) {
                const std::string_view read(piece, count);
                newline = read.find('\n');
                if (newline != std::string_view::npos) buffer_.assign(read.substr(newline + 1));
            }
            if (newline == std::string::npos) {
                buffer_.clear();
                atEnd_ = true;
            }
            line.assign(1, '\n');
            return true;
        }
        char piece[65536];
        const std::size_t count = reader_(piece, std::min(sizeof piece, longest_ + 2 - buffer_.size()));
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

std::optional<std::string> SubjectFileName(std::string_view listName) {
    const auto subject = SignatureFileSubject(listName);
    if (!subject) return std::nullopt;
    const std::size_t slash = subject->find_last_of(kSeparators);
    // "folder/.md5" names no file.
    if (slash != std::string::npos && slash + 1 == subject->size()) return std::nullopt;
    return slash == std::string::npos ? *subject : subject->substr(slash + 1);
}

bool ChecksumListReader::Next(ChecksumLine& line) {
    for (;;) {
        std::string& text = lineText_;
        if (havePending_) {
            text = std::move(pending_);
            havePending_ = false;
        } else if (ended_ || !lines_.Next(text)) {
            ended_ = true;
            if (!onlyLineDigest_) return false;
            // The list's one line is the 32 digits alone: NAME.MD5, the digest of NAME.
            line = {ChecksumLine::Kind::Entry, *onlyLineDigest_, *SubjectFileName(listName_)};
            onlyLineDigest_.reset();
            text = std::move(onlyLineText_);
            lineNumber_ = 1;
            ++entries_;
            return true;
        } else {
            ++lineCount_;
        }
        if (onlyLineDigest_) {
            // A second line: the first was an improper line after all, and this one comes next.
            pending_ = std::move(text);
            havePending_ = true;
            onlyLineDigest_.reset();
            text = std::move(onlyLineText_);
            line = {};
            lineNumber_ = 1;
            ++improper_;
            return true;
        }
        line = parser_.Parse(text);
        lineNumber_ = lineCount_;
        if (line.kind == ChecksumLine::Kind::Skipped) continue;
        if (line.kind == ChecksumLine::Kind::Improper) {
            if (lineCount_ == 1 && SubjectFileName(listName_)) {
                if ((onlyLineDigest_ = DigestFromHex(text))) {
                    onlyLineText_ = text;
                    continue;  // held until the list's end
                }
            }
            ++improper_;
            return true;
        }
        ++entries_;
        return true;
    }
}

std::string FolderOfList(const std::string& listName) {
    const std::size_t slash = listName.find_last_of(kSeparators);
#if defined(_WIN32)
    // "C:list.md5" and "C:\list.md5" are in the folders "C:" and "C:\".
    if (listName.size() > 2 && listName[1] == ':' && (slash == std::string::npos || slash == 2)) {
        return listName.substr(0, slash == std::string::npos ? 2 : 3);
    }
#endif
    if (slash == std::string::npos) return {};
    return listName.substr(0, slash == 0 ? 1 : slash);
}

std::string FilePath(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty() || IsAbsolute(name)) return name;
    return std::string_view(kSeparators).find(folder.back()) != std::string_view::npos ? folder + name
                                                                                        : folder + kSeparators[0] + name;
}
