// SPDX-License-Identifier: MIT
// Thunar's custom actions live in one file of the user's, uca.xml, beside the actions they made
// themselves. Ours is put in or taken out there as one <action> block, known by its unique id;
// every other byte of the file stays as it was.
#pragma once

#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kThunarActionId = "zorv-md5-verb";

// Our action for Thunar: `command` is its command line (Thunar replaces %f with the file's
// path, quoted), `name` its caption; both are escaped for XML here.
std::string ThunarAction(const std::string& name, const std::string& command, const std::string& icon);

// The file with our action in it, in place of the one there was; a missing or empty file
// becomes a new one. Nothing when the file is not in the shape Thunar writes (no closing
// </actions>, or an action of ours that does not close): then it is left alone.
std::optional<std::string> WithThunarAction(const std::string& file, const std::string& action);
// The file without our action; the same file when it holds none.
std::optional<std::string> WithoutThunarAction(const std::string& file);

}  // namespace platform
