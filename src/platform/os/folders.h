// SPDX-License-Identifier: MIT
// The entries of a folder, for walking a tree of files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace platform {

struct FolderEntry {
    std::u16string name;          // the name alone, without the folder
    FileKind kind;                // what the name itself is, links not followed
    FileKind target;              // for a link, what it points to (Missing when it dangles); else `kind`
    std::uint64_t size = 0;       // of the regular file at the name (or a link's target)
};

// Every entry of the folder but "." and "..", in no particular order. Throws EFOpenError with
// the system's reason when the folder cannot be listed.
std::vector<FolderEntry> FolderEntries(const std::u16string& folder);

// The same facts for one path.
FolderEntry DescribePath(const std::u16string& path);

}  // namespace platform
