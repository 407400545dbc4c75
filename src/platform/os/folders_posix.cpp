// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// Lists a folder, or describes one path, with `lstat`-style facts about each name and, for a link,
// about its target. `FolderEntries` reads the names from an open folder and hands each to
// `Describe`, together with that folder's descriptor; `DescribePath` uses the same helper with the
// current folder. Failing to list throws, while a name that cannot be examined is only marked as
// missing.
FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISLNK(mode)) return FileKind::Link;
    if (S_ISDIR(mode)) return FileKind::Folder;
    return FileKind::Special;
}

// lstat, then stat for a link, both relative to `folder` (AT_FDCWD for the current one).
FolderEntry Describe(int folder, const char* name, std::u16string shownName) {
    FolderEntry entry{std::move(shownName), FileKind::Missing, FileKind::Missing, 0};
    struct stat info {};
    // A name removed after it was listed ends here, and is returned as Missing with size 0.
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return entry;
    entry.kind = entry.target = KindOfMode(info.st_mode);
    if (entry.kind == FileKind::Link) {
        // This call overwrites `info`, so the size taken below is that of the link's target, not
        // of the link itself.
        entry.target = ::fstatat(folder, name, &info, 0) == 0 ? KindOfMode(info.st_mode) : FileKind::Missing;
    }
    if (entry.target == FileKind::Regular) entry.size = static_cast<std::uint64_t>(info.st_size);
    return entry;
}

}  // namespace

std::vector<FolderEntry> FolderEntries(const std::u16string& folder) {
    const std::string path = EncodeFileName(folder);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        throw EFOpenError(AbsolutePath(folder), std::strerror(error), error == ENOENT);
    }
    // On success the listing owns the descriptor, and `closedir` closes both. On failure the
    // pointer is null and its deleter does not run, so the descriptor has to be closed by hand.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(descriptor), ::closedir);
    if (!listing) {
        const int error = errno;
        ::close(descriptor);
        throw EFOpenError(AbsolutePath(folder), std::strerror(error));
    }
    std::vector<FolderEntry> entries;
    for (;;) {
        // `readdir` returns null both at the end and on an error; only `errno` tells them apart.
        // It is cleared on every turn, as the calls in `Describe` may have left a value behind.
        errno = 0;
        const dirent* next = ::readdir(listing.get());
        if (next == nullptr) {
            const int error = errno;
            if (error != 0) throw EFOpenError(AbsolutePath(folder), std::strerror(error));
            return entries;
        }
        if (std::strcmp(next->d_name, ".") == 0 || std::strcmp(next->d_name, "..") == 0) continue;
        entries.push_back(Describe(::dirfd(listing.get()), next->d_name, DecodeFileName(next->d_name)));
    }
}

FolderEntry DescribePath(const std::u16string& path) {
    return Describe(AT_FDCWD, EncodeFileName(path).c_str(), path);
}

}  // namespace platform
