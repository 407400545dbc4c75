// SPDX-License-Identifier: MIT
// The files the verb writes in the user's folders, and the rule that keeps the user's own safe:
// a file is replaced or removed only when it carries the verb's mark; a symbolic link at a name
// (dotfiles kept elsewhere, one link per file) is written through to the file it leads to and
// stays a link. Linux only.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/os/file_manager_verb.h"
#include "project_info.h"

namespace platform {

// Every file the verb writes carries this line, and only files that carry it are replaced or removed.
inline constexpr const char* kVerbMark = "Zorv-MD5 verb (" ZORV_APP_ID "): File > Remove integration takes it away.";

VerbProblem SystemProblem(const std::string& part, const std::string& path, int error);

// The folder and those above it, made where missing.
std::optional<VerbProblem> MakeFolders(const std::string& part, const std::string& folder);

// Where the file named `path` is read and written: the name itself, or the file a symbolic link
// there finally leads to. A link that leads nowhere, or to something that is not a regular file,
// is a problem.
struct FilePlace {
    std::string path;
    std::optional<VerbProblem> problem;
};
FilePlace PlaceOf(const std::string& part, const std::string& path);

// A small file read whole, through links, without ever waiting: a FIFO or a device is refused
// before a byte is read.
struct SmallFile {
    bool exists = false;
    std::string bytes;
    std::optional<VerbProblem> problem;
};
SmallFile ReadSmallFile(const std::string& part, const std::string& path, std::size_t limit);

// Replaces the file's bytes, through a link at its name; with `mode`, the file has it from the
// moment it has the name.
std::optional<VerbProblem> ReplaceThroughLink(const std::string& part, const std::string& path,
                                              const std::string& bytes, std::optional<mode_t> mode = std::nullopt);

// Writes the verb's own file, replacing only a file of ours, with the mode from its first moment.
std::optional<VerbProblem> WriteOwnFile(const std::string& part, const std::string& path, const std::string& content,
                                        mode_t mode);
// Removes the name when the file there is ours (a link is taken away, the file it leads to is
// the user's). `quietIfNotOurs`: anything but ours there (someone else's file, a link leading
// nowhere) is no problem, as it is not in the verb's way. Sets `removed` when it removed one.
std::optional<VerbProblem> RemoveOwnFile(const std::string& part, const std::string& path, bool quietIfNotOurs,
                                         bool* removed = nullptr);

}  // namespace platform
