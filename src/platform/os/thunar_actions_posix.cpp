// SPDX-License-Identifier: MIT
#include "platform/os/thunar_actions.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::string EscapeXml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

using Span = std::pair<std::size_t, std::size_t>;  // [first, second) in bytes

// One child element of an action, as Thunar reads it.
struct Field {
    std::string name;
    std::string text;  // the text directly in it, CDATA left out (Thunar's parser passes CDATA over)
};

// One action of the root, as Thunar reads it.
struct Action {
    Span span;
    std::string id;  // the text of its last <unique-id>: Thunar takes each one anew
    std::vector<Field> fields;
    // Nothing in it but fields with text and blanks between them: no attribute, deeper element,
    // comment, CDATA section or processing instruction, none of which Thunar's editor writes.
    bool plain = true;
};

// Where the parser found the root's actions and its end tag.
struct Layout {
    std::vector<Action> actions;
    std::size_t rootEnd = 0;  // the first byte of </actions>
    std::string problem;
    bool documentType = false;
};

// Reads the file as Thunar's own reader does (plugins/thunar-uca/thunar-uca-model.c): the
// <action> children of the root <actions>, each field the text directly in it, whatever a deeper
// element or CDATA holds, comments left out and nothing trimmed; so an action is ours only where
// Thunar would find our id in it.
class LayoutReader {
public:
    explicit LayoutReader(XML_Parser parser) : parser_(parser) {}

    void Start(const char* name) {
        ++depth_;
        if (depth_ == 1) rootIsActions_ = std::strcmp(name, "actions") == 0;
        if (depth_ == 2 && rootIsActions_ && std::strcmp(name, "action") == 0) {
            inAction_ = true;
            action_ = Action{};
            action_.span.first = Position();
            actionStartTag_ = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
        }
        if (!inAction_ || depth_ < 2) return;
        // Only attributes in the file count, not those a document type gives by default.
        if (XML_GetSpecifiedAttributeCount(parser_) > 0 || depth_ > 3) action_.plain = false;
        if (depth_ == 3) action_.fields.push_back({name, {}});
    }

    void End() {
        const std::size_t at = Position();
        const auto tag = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
        if (inAction_ && depth_ == 3 && action_.fields.back().name == "unique-id") {
            action_.id = action_.fields.back().text;
        }
        if (inAction_ && depth_ == 2) {
            // An empty element tag (<action/>) ends where it starts, with no bytes of its own.
            action_.span.second = tag == 0 ? at + actionStartTag_ : at + tag;
            layout_.actions.push_back(std::move(action_));
            inAction_ = false;
        }
        if (depth_ == 1) {
            layout_.rootEnd = at;
            rootIsSelfClosing_ = tag == 0;
        }
        --depth_;
    }

    void Text(const char* text, int length) {
        if (!inAction_) return;
        const std::string_view piece(text, static_cast<std::size_t>(length));
        const bool blank = piece.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (inCdata_ || (depth_ == 2 && !blank)) action_.plain = false;
        if (depth_ == 3 && !inCdata_) action_.fields.back().text += piece;
    }

    // A comment, a processing instruction or CDATA in an action: not ours as we wrote it.
    void NotAsWritten() {
        if (inAction_) action_.plain = false;
    }
    void Cdata(bool starts) {
        inCdata_ = starts;
        NotAsWritten();
    }

    // An entity declared, or a DTD named that could declare them (and that expat does not read):
    // the parse ends there, before any entity is used. Thunar's reader knows no entities, and the
    // declarations of elements and attributes in the system's uca.xml change nothing.
    void RefuseDocumentType() {
        layout_.documentType = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    Layout Finish(bool parsed) {
        if (layout_.documentType) return std::move(layout_);
        if (!parsed) {
            layout_.problem = "line " + std::to_string(XML_GetCurrentLineNumber(parser_)) + ": " +
                              XML_ErrorString(XML_GetErrorCode(parser_));
        } else if (!rootIsActions_) {
            layout_.problem = "the root element is not <actions>";
        } else if (rootIsSelfClosing_) {
            layout_.problem = "the root element <actions/> has no end tag";
        }
        return std::move(layout_);
    }

private:
    std::size_t Position() const { return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser_)); }

    XML_Parser parser_;
    Layout layout_;
    int depth_ = 0;
    bool rootIsActions_ = false;
    bool rootIsSelfClosing_ = false;
    bool inAction_ = false;
    bool inCdata_ = false;
    Action action_;
    std::size_t actionStartTag_ = 0;
};

LayoutReader* ReaderOf(void* data) { return static_cast<LayoutReader*>(data); }

Layout ReadLayout(const std::string& file) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) return {.actions = {}, .rootEnd = 0, .problem = "out of memory", .documentType = false};
    LayoutReader reader(parser.get());
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(), [](void* data, const char* name, const char**) { ReaderOf(data)->Start(name); },
        [](void* data, const char*) { ReaderOf(data)->End(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const char* text, int length) {
        ReaderOf(data)->Text(text, length);
    });
    XML_SetCommentHandler(parser.get(), [](void* data, const char*) { ReaderOf(data)->NotAsWritten(); });
    XML_SetProcessingInstructionHandler(parser.get(), [](void* data, const char*, const char*) {
        ReaderOf(data)->NotAsWritten();
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* data) { ReaderOf(data)->Cdata(true); }, [](void* data) { ReaderOf(data)->Cdata(false); });
    XML_SetStartDoctypeDeclHandler(parser.get(), [](void* data, const char*, const char* system, const char*, int) {
        if (system != nullptr) ReaderOf(data)->RefuseDocumentType();
    });
    XML_SetEntityDeclHandler(parser.get(), [](void* data, const char*, int, const char*, int, const char*, const char*,
                                              const char*, const char*) { ReaderOf(data)->RefuseDocumentType(); });
    // Parsed in pieces: the length of one call is an int.
    constexpr std::size_t kPiece = 1 << 20;
    bool parsed = true;
    std::size_t offset = 0;
    do {
        const std::size_t length = std::min(kPiece, file.size() - offset);
        const bool last = offset + length == file.size();
        parsed = XML_Parse(parser.get(), file.data() + offset, static_cast<int>(length), last) == XML_STATUS_OK;
        offset += length;
    } while (parsed && offset < file.size());
    return reader.Finish(parsed);
}

// What follows the program in one of our commands, which starts with the program's path as
// ShellQuote quotes it; nothing for a command that does not.
std::optional<std::string_view> AfterTheProgram(std::string_view command) {
    if (command.empty() || command[0] != '\'') return std::nullopt;
    for (std::size_t i = 1; i < command.size(); ++i) {
        if (command[i] != '\'') continue;
        if (command.compare(i, 4, "'\\''") == 0) {
            i += 3;
            continue;
        }
        return command.substr(i + 1);
    }
    return std::nullopt;
}

// Whether the action is ours as we wrote it, `element` read: field by field the same, but for the
// program's path in the command, the name, which may be any of ours, and the patterns, which may
// be an earlier version's.
bool AsWeWroteIt(const Action& action, const Action& element, const std::vector<std::string>& names,
                 const std::vector<std::string>& formerPatterns) {
    if (!action.plain || action.fields.size() != element.fields.size()) return false;
    for (std::size_t i = 0; i < action.fields.size(); ++i) {
        const Field& found = action.fields[i];
        const Field& ours = element.fields[i];
        if (found.name != ours.name) return false;
        if (found.name == "name") {
            const bool ourName = found.text == ours.text || std::find(names.begin(), names.end(), found.text) != names.end();
            if (!ourName) return false;
        } else if (found.name == "command") {
            const auto foundTail = AfterTheProgram(found.text);
            if (!foundTail || foundTail != AfterTheProgram(ours.text)) return false;
        } else if (found.name == "patterns" &&
                   std::find(formerPatterns.begin(), formerPatterns.end(), found.text) != formerPatterns.end()) {
            continue;
        } else if (found.text != ours.text) {
            return false;
        }
    }
    return true;
}

// Our element as Thunar reads it.
Action ElementRead(const std::string& element) {
    Layout layout = ReadLayout("<actions>" + element + "</actions>");
    return layout.actions.size() == 1 ? std::move(layout.actions[0]) : Action{};
}

// The name Thunar shows for an action: its <name>, else its id.
std::string ShownName(const Action& action) {
    for (auto field = action.fields.rbegin(); field != action.fields.rend(); ++field) {
        if (field->name == "name" && !field->text.empty()) return field->text;
    }
    return action.id;
}

// Follows the root of a file that was empty or blank before our actions came, and the blanks.
constexpr const char* kMadeFromBlanks = "<!-- Zorv-MD5 made this file from an empty one -->";

bool IsBlank(const std::string& file) { return file.find_first_not_of(" \t\r\n") == std::string::npos; }

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The file's own line end (LF, CR LF or CR), LF in a file of one line.
std::string LineEndOf(const std::string& file) {
    const std::size_t at = file.find_first_of("\r\n");
    if (at == std::string::npos || file[at] == '\n') return "\n";
    return file.compare(at, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// The span widened to its whole line, line end included, when nothing but blanks shares the line
// with it: so an action added on a line of its own leaves no empty line behind.
Span WithItsLine(const std::string& file, Span span) {
    std::size_t first = span.first;
    while (first > 0 && IsBlank(file[first - 1])) --first;
    if (first > 0 && !IsLineBreak(file[first - 1])) return span;
    std::size_t last = span.second;
    while (last < file.size() && IsBlank(file[last])) ++last;
    if (last == file.size()) return {first, last};
    if (file.compare(last, 2, "\r\n") == 0) return {first, last + 2};
    if (IsLineBreak(file[last])) return {first, last + 1};
    return span;
}

std::string Lowered(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

}  // namespace

std::string ForeignEncoding(const std::string& file) {
    const auto startsWith = [&file](std::string_view start) { return file.compare(0, start.size(), start) == 0; };
    if (startsWith(std::string_view("\xff\xfe\0\0", 4)) || startsWith(std::string_view("\0\0\xfe\xff", 4))) return "UTF-32";
    if (startsWith("\xff\xfe") || startsWith("\xfe\xff")) return "UTF-16";
    // Without a mark: "<" as two or four bytes.
    if (file.size() >= 2 && (file[0] == '\0' || file[1] == '\0')) return "UTF-16";
    const std::size_t start = startsWith("\xef\xbb\xbf") ? 3 : 0;
    if (file.compare(start, 5, "<?xml") != 0) return {};
    const std::size_t end = file.find("?>", start);
    const std::string declaration = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string::npos) return {};
    const std::size_t quote = declaration.find_first_of("\"'", key);
    if (quote == std::string::npos) return {};
    const std::size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string::npos) return {};
    const std::string name = declaration.substr(quote + 1, close - quote - 1);
    const std::string lowered = Lowered(name);
    return lowered == "utf-8" || lowered == "utf8" || lowered == "us-ascii" || lowered == "ascii" ? std::string() : name;
}

std::string ThunarAction(const std::string& id, const std::string& name, const std::string& command,
                         const std::string& icon, const std::string& patterns, bool folders) {
    return "<action>\n"
           "\t<icon>" + EscapeXml(icon) + "</icon>\n"
           "\t<name>" + EscapeXml(name) + "</name>\n"
           "\t<submenu></submenu>\n"
           "\t<unique-id>" + EscapeXml(id) + "</unique-id>\n"
           "\t<command>" + EscapeXml(command) + "</command>\n"
           "\t<description></description>\n"
           // An empty range is any number of selected files, as for actions older than ranges.
           "\t<range>" + std::string(folders ? "" : "1") + "</range>\n"
           "\t<patterns>" + EscapeXml(patterns) + "</patterns>\n" +
           (folders ? "\t<directories/>\n" : "") +
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}

namespace {

ThunarEdit Edited(std::string file) {
    return {.file = std::move(file), .problem = {}, .encoding = {}, .documentType = false, .changed = {}};
}

// The file's layout, or the edit that refuses it.
std::optional<ThunarEdit> Refusal(const std::string& file, Layout& layout) {
    ThunarEdit refused = Edited({});
    refused.encoding = ForeignEncoding(file);
    if (refused.encoding.empty()) {
        layout = ReadLayout(file);
        refused.problem = layout.problem;
        refused.documentType = layout.documentType;
    }
    if (refused.Refused()) return refused;
    return std::nullopt;
}

// The spans of our actions as we wrote them, and the names of those of ours that are not.
struct Ours {
    std::vector<Span> asWritten;
    std::vector<std::string> changed;
};

Ours FindOurs(const Layout& layout, const ThunarActionOfOurs& ours) {
    const Action element = ElementRead(ours.element);
    Ours found;
    for (const Action& action : layout.actions) {
        if (action.id != ours.id) continue;
        if (AsWeWroteIt(action, element, ours.names, ours.formerPatterns)) {
            found.asWritten.push_back(action.span);
        } else {
            found.changed.push_back(ShownName(action));
        }
    }
    return found;
}

// Our mark of a copy, ended by the fingerprint of what was copied.
constexpr std::string_view kCopyMarkStart =
    "<!-- Zorv-MD5 made this file where there was none, from a copy with the fingerprint ";
constexpr std::string_view kCopyMarkEnd = " -->\n";
constexpr std::size_t kFingerprintDigits = 16;

// FNV-1a of 64 bits: enough to tell an edited copy from the one made (the MD5 engine lies above
// this layer).
std::string Fingerprint(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    std::string digits(kFingerprintDigits, '0');
    for (std::size_t i = kFingerprintDigits; i-- > 0; hash >>= 4) digits[i] = "0123456789abcdef"[hash & 0xf];
    return digits;
}

}  // namespace

ThunarEdit WithoutThunarAction(const std::string& file, const ThunarActionOfOurs& ours) {
    if (IsBlank(file)) return Edited(file);
    Layout layout;
    if (auto refused = Refusal(file, layout)) return *refused;
    const Ours found = FindOurs(layout, ours);
    ThunarEdit edit = Edited(file);
    edit.changed = found.changed;
    std::string& result = edit.file;
    // From the last to the first, so that the earlier positions still hold.
    for (auto span = found.asWritten.rbegin(); span != found.asWritten.rend(); ++span) {
        const Span cut = WithItsLine(result, *span);
        result.erase(cut.first, cut.second - cut.first);
    }
    // A file made from blanks, with nothing else left in it: the blanks it was made from.
    const std::string made = std::string(kThunarEmptyActions) + kMadeFromBlanks;
    if (result.rfind(made, 0) == 0 && IsBlank(result.substr(made.size()))) result.erase(0, made.size());
    return edit;
}

ThunarEdit WithThunarAction(const std::string& file, const ThunarActionOfOurs& ours) {
    if (IsBlank(file)) {
        const std::string empty = kThunarEmptyActions;
        const std::size_t rootEnd = empty.rfind("</actions>");
        return Edited(empty.substr(0, rootEnd) + ours.element + empty.substr(rootEnd) + kMadeFromBlanks + file);
    }
    ThunarEdit edit = WithoutThunarAction(file, ours);
    // A changed one of ours is the user's now: no second action beside it under the same id.
    if (edit.Refused() || !edit.changed.empty()) {
        if (!edit.Refused()) edit.file = file;
        return edit;
    }
    if (IsBlank(edit.file)) return WithThunarAction(edit.file, ours);  // it held ours alone
    Layout layout;
    if (auto refused = Refusal(edit.file, layout)) return *refused;
    std::string& result = edit.file;
    const std::string lineEnd = LineEndOf(result);
    std::string block;
    for (const char c : ours.element) block += c == '\n' ? lineEnd : std::string(1, c);

    std::size_t lineStart = layout.rootEnd;
    while (lineStart > 0 && IsBlank(result[lineStart - 1])) --lineStart;
    if (lineStart > 0 && IsLineBreak(result[lineStart - 1])) {
        result.insert(lineStart, block);  // a line of its own before the line of </actions>
    } else {
        block.resize(block.size() - lineEnd.size());  // </actions> shares its line: right before it
        result.insert(layout.rootEnd, block);
    }
    return edit;
}

std::string WithCopyMark(const std::string& file, const std::string& copied) {
    return file + std::string(kCopyMarkStart) + Fingerprint(copied) + std::string(kCopyMarkEnd);
}

CopyMark ReadCopyMark(const std::string& file) {
    const std::size_t length = kCopyMarkStart.size() + kFingerprintDigits + kCopyMarkEnd.size();
    if (file.size() < length) return {.marked = false, .asCopied = false, .file = file};
    const std::size_t at = file.size() - length;
    if (file.compare(at, kCopyMarkStart.size(), kCopyMarkStart) != 0 ||
        file.compare(file.size() - kCopyMarkEnd.size(), kCopyMarkEnd.size(), kCopyMarkEnd) != 0) {
        return {.marked = false, .asCopied = false, .file = file};
    }
    std::string unmarked = file.substr(0, at);
    const bool asCopied = file.compare(at + kCopyMarkStart.size(), kFingerprintDigits, Fingerprint(unmarked)) == 0;
    return {.marked = true, .asCopied = asCopied, .file = std::move(unmarked)};
}

}  // namespace platform
