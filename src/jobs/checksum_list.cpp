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
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The byte at `at`, or the NUL the tools' C strings end with.
char At(std::string_view text, std::size_t at) { return at < text.size() ? text[at] : '\0'; }

// The backslash escapes the tools write: \\, \n and \r. Nothing for any other escape, or a NUL.
std::optional<std::string> Unescaped(std::string_view name) {
    std::string result;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0') return std::nullopt;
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

// A name as the list holds it: unescaped when the line is marked; as it stands otherwise, where
// it ends at a NUL (the tools read it as a C string).
std::optional<std::string> Named(std::string_view name, bool escaped) {
    if (escaped) return Unescaped(name);
    return std::string(name.substr(0, name.find('\0')));
}

// Exactly `count` hexadecimal digits, then the line's end or a NUL, as a digest.
std::optional<Digest> DigitsAt(std::string_view text, std::size_t count) {
    if (text.size() < count || At(text, count) != '\0') return std::nullopt;
    return DigestFromHexDigits(text.substr(0, count));
}

std::size_t LeadingHexDigits(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && IsHexDigit(text[count])) ++count;
    return count;
}

// A number as xstrtoumax reads it for cksum and b2sum: blanks of any kind, no minus, an optional
// plus, then decimal, octal after a 0 or hexadecimal after 0x. Its end, or nothing.
std::optional<std::size_t> NumberEnd(std::string_view text, std::size_t at, std::uint64_t& value) {
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    if (At(text, at) == '+') ++at;
    int base = 10;
    if (At(text, at) == '0') {
        base = 8;
        if ((At(text, at + 1) == 'x' || At(text, at + 1) == 'X') && IsHexDigit(At(text, at + 2))) {
            base = 16;
            at += 2;
        }
    }
    const std::size_t first = at;
    value = 0;
    bool overflow = false;
    for (;; ++at) {
        const char c = At(text, at);
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) break;
        if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) overflow = true;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    if (at == first || overflow) return std::nullopt;
    return at;
}

// The algorithm whose tag starts the text, if one does ("SHA2561" starts with SHA256's).
std::optional<DigestAlgorithm> TagAtStart(std::string_view text) {
    for (const AlgorithmInfo& info : Algorithms()) {
        if (text.substr(0, info.tag.size()) == info.tag) return info.algorithm;
    }
    return std::nullopt;
}

// The algorithm of an untagged digest by its length alone, where only one algorithm of those
// lists are made with has that length (128 is SHA-512's and BLAKE2b's: none).
std::optional<DigestAlgorithm> AlgorithmOfLength(std::size_t hexDigits) {
    for (const DigestAlgorithm algorithm :
         {DigestAlgorithm::MD5, DigestAlgorithm::SHA1, DigestAlgorithm::SHA224, DigestAlgorithm::SHA256, DigestAlgorithm::SHA384}) {
        if (static_cast<std::size_t>(InfoOf(algorithm).bits / 4) == hexDigits) return algorithm;
    }
    return std::nullopt;
}

}  // namespace

MD5Digest ToMD5Digest(const Digest& digest) {
    MD5Digest md5{};
    std::copy(digest.bytes, digest.bytes + std::min<std::size_t>(digest.size, 16), md5.Bytes);
    return md5;
}

DigestAlgorithm ChecksumListParser::WarnedAlgorithm(std::optional<DigestAlgorithm> tagged) const {
    if (algorithms_.only) return *algorithms_.only;
    if (algorithms_.untagged) return *algorithms_.untagged;
    return tagged ? *tagged : lastEntry_;
}

ChecksumLine ChecksumListParser::Parse(std::string_view line) {
    // As the tools: only a '#' in the first column makes a comment, and only an empty line is
    // passed over; a line of blanks, or a comment after blanks, is improper.
    if (line.empty() || line.front() == '#') return {ChecksumLine::Kind::Skipped, {}, {}, {}, false};
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const bool escaped = At(line, at) == '\\';
    if (escaped) ++at;
    const std::string_view rest = line.substr(at);

    // A line that starts with a tag is a BSD line of that algorithm or improper, never untagged.
    const std::optional<DigestAlgorithm> tagged = TagAtStart(rest);
    ChecksumLine parsed;
    if (algorithms_.only) {
        const bool cksumReading = algorithms_.cksumTags || *algorithms_.only == DigestAlgorithm::BLAKE2b;
        parsed = tagged == algorithms_.only ? Tagged(rest, *tagged, cksumReading, escaped)
                                            : Untagged(rest, algorithms_.only, algorithms_.cksumTags, escaped);
    } else if (tagged) {
        parsed = Tagged(rest, *tagged, *tagged == DigestAlgorithm::BLAKE2b, escaped);
    } else {
        parsed = Untagged(rest, algorithms_.untagged, false, escaped);
    }
    if (parsed.kind == ChecksumLine::Kind::Entry) {
        lastEntry_ = parsed.algorithm.algorithm;
    } else {
        parsed.algorithm = DefaultKind(WarnedAlgorithm(tagged));
    }
    return parsed;
}

// "TAG (name) = digest", with at most one space before the '(' (sha256sum and md5sum), or as b2sum
// and cksum read it: any one character after the tag, a '-' bringing the length in bits. The name
// runs to the last ')' and may be empty: it is then a file that cannot be opened, as for the tools.
ChecksumLine ChecksumListParser::Tagged(std::string_view rest, DigestAlgorithm algorithm, bool cksumReading, bool escaped) {
    std::size_t at = InfoOf(algorithm).tag.size();
    DigestKind kind = DefaultKind(algorithm);
    if (cksumReading) {
        const char after = At(rest, at);
        if (after != '(') ++at;
        if (at > rest.size()) return {};
        if (after == '-') {
            std::uint64_t bits = 0;
            const auto end = NumberEnd(rest, at, bits);
            // cksum takes a shorter length for the fixed ones too and compares only that many of
            // the digits: a list of shortened digests proves less than it seems to, so it is refused.
            if (!end || bits == 0 || bits > static_cast<std::uint64_t>(kind.bits) || bits % 8 != 0) return {};
            if (algorithm != DigestAlgorithm::BLAKE2b && bits != static_cast<std::uint64_t>(kind.bits)) return {};
            kind.bits = static_cast<int>(bits);
            at = *end;
        }
    }
    if (At(rest, at) == ' ') ++at;
    if (At(rest, at) != '(') return {};
    const std::string_view tagged = rest.substr(at + 1);
    const std::size_t close = tagged.rfind(')');
    if (close == std::string_view::npos) return {};
    std::size_t equals = close + 1;
    while (IsBlank(At(tagged, equals))) ++equals;
    if (At(tagged, equals) != '=') return {};
    std::size_t digits = equals + 1;
    while (IsBlank(At(tagged, digits))) ++digits;
    const auto digest = DigitsAt(tagged.substr(digits), static_cast<std::size_t>(kind.bits / 4));
    auto name = Named(tagged.substr(0, close), escaped);
    if (!digest || !name) return {};
    return {ChecksumLine::Kind::Entry, kind, *digest, std::move(*name), false};
}

// The digits, a blank, then (in the parting the first such line of the list set) ' ' or '*', and
// the name: every byte to the line's end. BLAKE2b's length is the number of digits, as b2sum
// reads it; without an algorithm, the length says which, where only one has it.
ChecksumLine ChecksumListParser::Untagged(std::string_view rest, std::optional<DigestAlgorithm> algorithm, bool cksumReading,
                                          bool escaped) {
    const std::size_t leading = LeadingHexDigits(rest);
    bool ambiguous = false;
    if (!algorithm) {
        algorithm = AlgorithmOfLength(leading);
        ambiguous = !algorithm && leading == 128;
    }
    if (!algorithm) {
        ChecksumLine improper;
        improper.ambiguous = ambiguous;
        return improper;
    }
    DigestKind kind = DefaultKind(*algorithm);
    std::size_t digits = static_cast<std::size_t>(kind.bits / 4);
    // The shortest line the tools read: digits, a blank and a name of one (b2sum and cksum: 3).
    const bool anyLength = *algorithm == DigestAlgorithm::BLAKE2b;
    const std::size_t shortest = anyLength || cksumReading ? 3 : digits + 2;
    if (rest.size() < shortest + (At(rest, 0) == '\\')) return {};
    if (anyLength) {
        if (leading < 2 || leading % 2 != 0 || leading > 128) return {};
        digits = leading;
        kind.bits = static_cast<int>(4 * digits);
    }
    if (!IsBlank(At(rest, digits))) return {};
    const auto digest = DigestFromHexDigits(rest.substr(0, digits));
    if (!digest) return {};
    std::size_t name = digits + 1;
    if (rest.size() - name == 1 || (At(rest, name) != ' ' && At(rest, name) != '*')) {
        if (parting_ == Parting::BlankAndMark) return {};
        parting_ = Parting::OneBlank;
    } else if (parting_ != Parting::OneBlank) {
        parting_ = Parting::BlankAndMark;
        ++name;
    }
    auto named = Named(rest.substr(std::min(name, rest.size())), escaped);
    if (!named) return {};
    return {ChecksumLine::Kind::Entry, kind, *digest, std::move(*named), false};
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

namespace {

// How lists of each algorithm are named, lower-case: md5 in MD5SUMS, NAME.md5, NAME.md5sum.
struct NameStem {
    std::string_view stem;
    DigestAlgorithm algorithm;
};
constexpr NameStem kNameStems[] = {
    {"md5", DigestAlgorithm::MD5},         {"sha1", DigestAlgorithm::SHA1},       {"sha224", DigestAlgorithm::SHA224},
    {"sha256", DigestAlgorithm::SHA256},   {"sha384", DigestAlgorithm::SHA384},   {"sha512", DigestAlgorithm::SHA512},
    {"b2", DigestAlgorithm::BLAKE2b},      {"blake2b", DigestAlgorithm::BLAKE2b}, {"blake2", DigestAlgorithm::BLAKE2b},
};

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::optional<DigestAlgorithm> AlgorithmOfListName(std::string_view listName) {
    std::string base = AsciiLower(BaseName(listName));
    // sha256sums.txt, and a list signed in clear text: SHA256SUMS.asc.
    for (const std::string_view extension : {".txt", ".asc"}) {
        if (EndsWith(base, extension) && base.size() > extension.size()) base.resize(base.size() - extension.size());
    }
    for (const NameStem& name : kNameStems) {
        for (const std::string_view ending : {"", "sum", "sums"}) {
            const std::string named = std::string(name.stem) + std::string(ending);
            if (!ending.empty() && base == named) return name.algorithm;
            for (const char separator : {'.', '-', '_'}) {
                if (EndsWith(base, separator + named) && base.size() > named.size() + 1) return name.algorithm;
            }
        }
    }
    return std::nullopt;
}

std::optional<ListSubject> SubjectFileName(std::string_view listName) {
    const std::string_view base = BaseName(listName);
    const std::size_t dot = base.rfind('.');
    // "folder/.md5" names no file.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view suffix = base.substr(dot + 1);
    const std::string lower = AsciiLower(suffix);
    for (const NameStem& name : kNameStems) {
        if (lower != name.stem) continue;
        std::string upper(name.stem);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        // All in one case: NAME.MD5 or NAME.md5, not NAME.Md5.
        if (suffix != name.stem && suffix != upper) return std::nullopt;
        return ListSubject{std::string(base.substr(0, dot)), name.algorithm};
    }
    return std::nullopt;
}

bool ChecksumListReader::Next(ChecksumLine& line) {
    for (;;) {
        std::string& text = lineText_;
        if (havePending_) {
            text = std::move(pending_);
            havePending_ = false;
        } else if (ended_ || !lines_.Next(text)) {
            ended_ = true;
            if (!onlyLine_) return false;
            // The list's one line is the digits alone: NAME.MD5, the digest of NAME.
            line = std::move(onlyLine_->entry);
            text = std::move(onlyLine_->text);
            onlyLine_.reset();
            lineNumber_ = 1;
            ++entries_;
            return true;
        } else {
            ++lineCount_;
        }
        if (onlyLine_) {
            // A second line: the first was an improper line after all, and this one comes next.
            pending_ = std::move(text);
            havePending_ = true;
            line = std::move(onlyLine_->improper);
            text = std::move(onlyLine_->text);
            onlyLine_.reset();
            lineNumber_ = 1;
            ++improper_;
            return true;
        }
        line = parser_.Parse(text);
        lineNumber_ = lineCount_;
        if (line.kind == ChecksumLine::Kind::Skipped) continue;
        if (line.kind == ChecksumLine::Kind::Improper) {
            if (lineCount_ == 1) {
                if ((onlyLine_ = LoneDigest(text, line))) continue;  // held until the list's end
            }
            ++improper_;
            return true;
        }
        ++entries_;
        return true;
    }
}

std::optional<ChecksumListReader::LoneLine> ChecksumListReader::LoneDigest(std::string_view text, const ChecksumLine& improper) const {
    auto subject = SubjectFileName(listName_);
    if (!subject || (algorithms_.only && algorithms_.only != subject->algorithm)) return std::nullopt;
    const DigestKind kind = DefaultKind(subject->algorithm);
    const auto digest = DigestFromHexDigits(text);
    if (!digest || digest->size != static_cast<std::size_t>(kind.bits / 8)) return std::nullopt;
    std::optional<LoneLine> lone(std::in_place);
    lone->entry.kind = ChecksumLine::Kind::Entry;
    lone->entry.algorithm = kind;
    lone->entry.expected = *digest;
    lone->entry.name = std::move(subject->name);
    lone->improper = improper;
    lone->text = text;
    return lone;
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
