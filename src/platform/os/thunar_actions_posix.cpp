// SPDX-License-Identifier: MIT
#include "platform/os/thunar_actions.h"

#include <expat.h>

#include <cstring>
#include <memory>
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

// Where the parser found our actions and the root's end tag.
struct Layout {
    std::vector<Span> ours;
    std::size_t rootEnd = 0;  // the first byte of </actions>
    std::string problem;
};

// Thunar reads the <action> children of the root <actions>; an action is the one sought by the
// text of its own <unique-id> child, whatever a comment, CDATA or a deeper element holds.
class LayoutReader {
public:
    LayoutReader(XML_Parser parser, std::string id) : parser_(parser), id_(std::move(id)) {}

    void Start(const char* name) {
        ++depth_;
        const bool isAction = std::strcmp(name, "action") == 0;
        if (depth_ == 1) rootIsActions_ = std::strcmp(name, "actions") == 0;
        if (depth_ == 2) {
            inAction_ = isAction;
            actionStart_ = Position();
            actionStartTag_ = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
            actionIsOurs_ = false;
        }
        collecting_ = inAction_ && depth_ == 3 && std::strcmp(name, "unique-id") == 0;
        text_.clear();
    }

    void End() {
        const std::size_t at = Position();
        const auto tag = static_cast<std::size_t>(XML_GetCurrentByteCount(parser_));
        if (depth_ == 3 && collecting_ && Trimmed(text_) == id_) actionIsOurs_ = true;
        collecting_ = false;
        // An empty element tag (<action/>) ends where it starts, with no bytes of its own.
        if (depth_ == 2 && actionIsOurs_) layout_.ours.push_back({actionStart_, tag == 0 ? at + actionStartTag_ : at + tag});
        if (depth_ == 2) inAction_ = actionIsOurs_ = false;
        if (depth_ == 1) {
            layout_.rootEnd = at;
            rootIsSelfClosing_ = tag == 0;
        }
        --depth_;
    }

    void Text(const char* text, int length) {
        if (collecting_) text_.append(text, static_cast<std::size_t>(length));
    }

    Layout Finish(bool parsed) {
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

    static std::string Trimmed(const std::string& text) {
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return {};
        return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    }

    XML_Parser parser_;
    const std::string id_;
    Layout layout_;
    int depth_ = 0;
    bool rootIsActions_ = false;
    bool rootIsSelfClosing_ = false;
    std::size_t actionStart_ = 0;
    std::size_t actionStartTag_ = 0;
    bool inAction_ = false;
    bool actionIsOurs_ = false;
    bool collecting_ = false;
    std::string text_;
};

Layout ReadLayout(const std::string& file, const std::string& id) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
    if (!parser) return {.ours = {}, .rootEnd = 0, .problem = "out of memory"};
    LayoutReader reader(parser.get(), id);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(), [](void* data, const char* name, const char**) { static_cast<LayoutReader*>(data)->Start(name); },
        [](void* data, const char*) { static_cast<LayoutReader*>(data)->End(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const char* text, int length) {
        static_cast<LayoutReader*>(data)->Text(text, length);
    });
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

ThunarEdit WithoutThunarAction(const std::string& file, const std::string& id) {
    if (IsBlank(file)) return {.file = file, .problem = {}, .encoding = {}};
    if (std::string encoding = ForeignEncoding(file); !encoding.empty()) {
        return {.file = {}, .problem = {}, .encoding = std::move(encoding)};
    }
    Layout layout = ReadLayout(file, id);
    if (!layout.problem.empty()) return {.file = {}, .problem = layout.problem, .encoding = {}};
    std::string result = file;
    // From the last to the first, so that the earlier positions still hold.
    for (auto span = layout.ours.rbegin(); span != layout.ours.rend(); ++span) {
        const Span cut = WithItsLine(result, *span);
        result.erase(cut.first, cut.second - cut.first);
    }
    // A file made from blanks, with nothing else left in it: the blanks it was made from.
    const std::string made = std::string(kThunarEmptyActions) + kMadeFromBlanks;
    if (result.rfind(made, 0) == 0 && IsBlank(result.substr(made.size()))) result.erase(0, made.size());
    return {.file = std::move(result), .problem = {}, .encoding = {}};
}

ThunarEdit WithThunarAction(const std::string& file, const std::string& id, const std::string& action) {
    if (IsBlank(file)) {
        const std::string empty = kThunarEmptyActions;
        const std::size_t rootEnd = empty.rfind("</actions>");
        return {.file = empty.substr(0, rootEnd) + action + empty.substr(rootEnd) + kMadeFromBlanks + file,
                .problem = {},
                .encoding = {}};
    }
    ThunarEdit edit = WithoutThunarAction(file, id);
    if (!edit.problem.empty() || !edit.encoding.empty()) return edit;
    if (IsBlank(edit.file)) return WithThunarAction(edit.file, id, action);  // it held ours alone
    const Layout layout = ReadLayout(edit.file, id);
    std::string& result = edit.file;
    const std::string lineEnd = LineEndOf(result);
    std::string block;
    for (const char c : action) block += c == '\n' ? lineEnd : std::string(1, c);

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

}  // namespace platform
