// SPDX-License-Identifier: MIT
// Folders for walking a tree of files: each opened relative to the one that holds it, never
// through a link, and checked to be the folder that was looked at, so that a folder swapped for a
// link meanwhile cannot lead the walk out of the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace platform {

struct FolderEntry {
    FileKind kind;                // what the name itself is, links not followed
    FileKind target;              // for a link, what it points to (Missing when it dangles); else `kind`
    std::uint64_t size = 0;       // of the regular file at the name (or a link's target)
    FileIdentity identity;        // of the entry itself, or of a link's target
};

// The facts of one path, links followed for `target`.
FolderEntry DescribePath(const std::u16string& path);

// The names of a folder's entries, kept together in one block: name i is the text that starts at
// bytes[starts[i]] and ends at its NUL.
struct FolderNames {
    std::string bytes;
    std::vector<std::uint32_t> starts;

    const char* Name(std::size_t i) const { return bytes.data() + starts[i]; }
};

class OpenFolder {
public:
    // The folder at `path`, links followed: the user named it. Throws EFOpenError with the
    // system's reason.
    explicit OpenFolder(const std::u16string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The folder `name` (bytes, as EncodeFileName gives them) in this one, never through a link,
    // and only if it is the folder `expected` (when known). Throws EFOpenError: with the system's
    // reason, "Not a directory" for a link; with "No such file or directory" for another folder
    // put at the name, as fts says it.
    std::unique_ptr<OpenFolder> Subfolder(const std::string& name, const FileIdentity& expected) const;
    // The folder that holds this one now, only if it is `expected`; throws as Subfolder. For
    // going back up a tree deeper than the folders a walk keeps open.
    std::unique_ptr<OpenFolder> Parent(const FileIdentity& expected) const;

    // Every entry's name but "." and "..", in no particular order. Throws EFOpenError.
    FolderNames Names() const;
    // What the entry `name` is now.
    FolderEntry Describe(const std::string& name) const;
    FileIdentity Identity() const { return identity_; }
    const std::u16string& Path() const { return path_; }  // absolute, as it was reached

private:
    friend class ReadOnlyRegularFile;
    OpenFolder(std::u16string path, FileIdentity identity);

    std::u16string path_;
    FileIdentity identity_;
#if !defined(_WIN32)
    int descriptor_ = -1;
#endif
};

}  // namespace platform
