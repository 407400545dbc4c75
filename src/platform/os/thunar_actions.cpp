// SPDX-License-Identifier: MIT
#include "platform/os/thunar_actions.h"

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

// The span of our <action> block: from the start of its line to the end of the line of its
// </action>. Nothing when the file holds none; a span of npos when it holds a broken one.
std::optional<std::pair<std::size_t, std::size_t>> OurAction(const std::string& file) {
    const std::string id = std::string("<unique-id>") + kThunarActionId + "</unique-id>";
    const std::size_t idAt = file.find(id);
    if (idAt == std::string::npos) return std::nullopt;
    const std::size_t open = file.rfind("<action>", idAt);
    const std::size_t close = file.find("</action>", idAt);
    const std::size_t closeBefore = open == std::string::npos ? std::string::npos : file.find("</action>", open);
    if (open == std::string::npos || close == std::string::npos || closeBefore < idAt) {
        return std::make_pair(std::string::npos, std::string::npos);
    }
    const std::size_t lineStart = file.rfind('\n', open);
    std::size_t end = close + std::string("</action>").size();
    if (end < file.size() && file[end] == '\n') ++end;
    return std::make_pair(lineStart == std::string::npos ? 0 : lineStart + 1, end);
}

}  // namespace

std::string ThunarAction(const std::string& name, const std::string& command, const std::string& icon) {
    return "<action>\n"
           "\t<icon>" + EscapeXml(icon) + "</icon>\n"
           "\t<name>" + EscapeXml(name) + "</name>\n"
           "\t<submenu></submenu>\n"
           "\t<unique-id>" + std::string(kThunarActionId) + "</unique-id>\n"
           "\t<command>" + EscapeXml(command) + "</command>\n"
           "\t<description></description>\n"
           "\t<range>1</range>\n"
           "\t<patterns>*</patterns>\n"
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}

std::optional<std::string> WithoutThunarAction(const std::string& file) {
    std::string result = file;
    // Removed however often it is there (a copy made by hand included).
    while (const auto span = OurAction(result)) {
        if (span->first == std::string::npos) return std::nullopt;
        result.erase(span->first, span->second - span->first);
    }
    return result;
}

std::optional<std::string> WithThunarAction(const std::string& file, const std::string& action) {
    if (file.find_first_not_of(" \t\r\n") == std::string::npos) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + action + "</actions>\n";
    }
    std::optional<std::string> result = WithoutThunarAction(file);
    if (!result) return std::nullopt;
    const std::size_t close = result->rfind("</actions>");
    if (close == std::string::npos) return std::nullopt;
    const std::size_t lineStart = result->rfind('\n', close);
    const std::size_t at = lineStart == std::string::npos ? close : lineStart + 1;
    // On a line of its own before </actions>, unless </actions> shares its line with more.
    if (result->find_first_not_of(" \t", at) == close) {
        result->insert(at, action);
    } else {
        result->insert(close, "\n" + action);
    }
    return result;
}

}  // namespace platform
