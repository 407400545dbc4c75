// SPDX-License-Identifier: MIT
// Where the make-list window writes its list, and the names the list holds: the rule alone, on
// paths as given, without looking at the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

struct ListPlace {
    std::string folder;              // where the list goes
    std::vector<std::string> names;  // relative to it, in the order chosen; "" is the folder itself
};

// For the absolute paths chosen (bytes, made absolute without following links): a folder chosen
// alone (`soleIsFolder`: a folder after following links, as the file manager shows a link to
// one) is listed whole, into itself; a selection from the folder that holds it, or, for paths in
// several folders, from the innermost folder that holds them all.
ListPlace PlaceOfList(const std::vector<std::string>& paths, bool soleIsFolder,
                      std::string_view separators = kPathSeparators);
