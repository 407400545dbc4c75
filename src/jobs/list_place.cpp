// SPDX-License-Identifier: MIT
#include "jobs/list_place.h"

#include <optional>

namespace {

// The folder of an absolute path; the root ("/", "C:\\") is its own.
std::string FolderOf(const std::string& path, std::string_view separators) {
    const std::size_t last = path.find_last_of(separators);
    if (last == std::string::npos) return path;
    // A lone separator is kept, so "/a" gives "/" and not an empty string, while "/a/b" gives
    // "/a".
    return last == path.find_first_of(separators) ? path.substr(0, last + 1) : path.substr(0, last);
}

// `path` relative to `folder`, or nothing when the folder does not hold it.
std::optional<std::string> Within(const std::string& folder, const std::string& path, std::string_view separators) {
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return std::nullopt;
    if (!folder.empty() && separators.find(folder.back()) != std::string_view::npos) return path.substr(folder.size());
    // The prefix must end at a separator, or "/a/b" would seem to hold "/a/bc".
    if (separators.find(path[folder.size()]) == std::string_view::npos) return std::nullopt;
    return path.substr(folder.size() + 1);
}

}  // namespace

ListPlace PlaceOfList(const std::vector<std::string>& paths, bool soleIsFolder, std::string_view separators) {
    if (paths.size() == 1 && soleIsFolder) return {paths[0], {""}};
    std::string folder = paths.empty() ? std::string(1, separators.front()) : FolderOf(paths[0], separators);
    for (const std::string& path : paths) {
        // Climbs one folder at a time, so paths already held stay held: "/a/b/x" then "/a/c/y"
        // takes "/a/b" to "/a". A root is its own folder, which ends the climb even when it does
        // not hold the path.
        for (std::string outer; !Within(folder, path, separators) && (outer = FolderOf(folder, separators)) != folder;) {
            folder = outer;
        }
    }
    std::vector<std::string> names;
    // Named only now, as a later path may have moved the folder up. A path outside it, as on
    // another drive, stays whole.
    for (const std::string& path : paths) names.push_back(Within(folder, path, separators).value_or(path));
    return {folder, names};
}
