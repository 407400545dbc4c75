// SPDX-License-Identifier: MIT
// Thunar's custom actions live in one file, uca.xml, beside the actions the user made. Each of
// ours is put in or taken out there as one <action> element, known by its unique id, found by an
// XML parser; every other byte of the file stays as it was, so adding and then removing ours gives
// the user's file back exactly.
#pragma once

#include <string>

namespace platform {

inline constexpr const char* kThunarActionId = "zorv-md5-verb";
inline constexpr const char* kThunarListActionId = "zorv-md5-check-verb";

// An action of ours for Thunar, shown for one selected file whose name matches `patterns`
// ("*" for any): `command` is its command line (Thunar replaces %f with the file's path,
// quoted), `name` its caption; both are escaped for XML here.
std::string ThunarAction(const std::string& id, const std::string& name, const std::string& command,
                         const std::string& icon, const std::string& patterns);

// A changed uca.xml, or why the file was left alone.
struct ThunarEdit {
    std::string file;     // the new content, when `problem` is empty
    std::string problem;  // the parser's reason: not well-formed, or a root other than <actions>
};

// The file with the action of that id in it, once, before the root's end tag; an empty file
// becomes a new one.
ThunarEdit WithThunarAction(const std::string& file, const std::string& id, const std::string& action);
// The file without the action of that id; the same file when it holds none.
ThunarEdit WithoutThunarAction(const std::string& file, const std::string& id);

}  // namespace platform
