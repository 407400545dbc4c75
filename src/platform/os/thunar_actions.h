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
inline constexpr const char* kThunarMakeListActionId = "zorv-md5-make-list-verb";

// An action of ours for Thunar, shown for one selected file whose name matches `patterns`
// ("*" for any), or with `folders` for any selection of files and folders: `command` is its
// command line (Thunar replaces %f with the file's path, %F with every selected path, quoted),
// `name` its caption; both are escaped for XML here.
std::string ThunarAction(const std::string& id, const std::string& name, const std::string& command,
                         const std::string& icon, const std::string& patterns, bool folders = false);

// What Thunar writes when it has no action: the start of a file for a user who has none.
inline constexpr const char* kThunarEmptyActions = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";

// A changed uca.xml, or why the file was left alone.
struct ThunarEdit {
    std::string file;      // the new content, when `problem` and `encoding` are empty
    std::string problem;   // the parser's reason: not well-formed, or a root other than <actions>
    std::string encoding;  // the file is written in this encoding, not in UTF-8, and is not read
};

// The encoding a file declares (or its byte-order mark or its zero bytes show) when it is not
// UTF-8 or ASCII, which is all that an action can be put into; empty for UTF-8.
std::string ForeignEncoding(const std::string& file);

// The file with the action of that id in it, once, before the root's end tag. An empty file, or
// one of blanks only, becomes a new one that keeps those bytes and says so, so that taking our
// actions out gives them back.
ThunarEdit WithThunarAction(const std::string& file, const std::string& id, const std::string& action);
// The file without the action of that id; the same file when it holds none.
ThunarEdit WithoutThunarAction(const std::string& file, const std::string& id);

}  // namespace platform
