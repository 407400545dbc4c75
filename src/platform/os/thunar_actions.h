// SPDX-License-Identifier: MIT
// Thunar's custom actions live in one file, uca.xml, beside the actions the user made. Ours is
// put in or taken out there as one <action> element, known by its unique id, found by an XML
// parser; every other byte of the file stays as it was, so adding and then removing ours gives
// the user's file back exactly.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kThunarActionId = "zorv-md5-verb";

// Our action for Thunar: `command` is its command line (Thunar replaces %f with the file's
// path, quoted), `name` its caption; both are escaped for XML here.
std::string ThunarAction(const std::string& name, const std::string& command, const std::string& icon);

// A changed uca.xml, or why the file was left alone.
struct ThunarEdit {
    std::string file;     // the new content, when `problem` is empty
    std::string problem;  // the parser's reason: not well-formed, or a root other than <actions>
};

// The file with our action in it, once, before the root's end tag; an empty file becomes a new one.
ThunarEdit WithThunarAction(const std::string& file, const std::string& action);
// The file without our action; the same file when it holds none.
ThunarEdit WithoutThunarAction(const std::string& file);

}  // namespace platform
