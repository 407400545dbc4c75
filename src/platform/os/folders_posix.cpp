// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// FIFOs, sockets and devices all end up as Special, so callers can tell them from files that can
// be read to an end.
FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISLNK(mode)) return FileKind::Link;
    if (S_ISDIR(mode)) return FileKind::Folder;
    return FileKind::Special;
}

// An inode number is unique only within its device, so both are kept: two file systems may each
// have an inode 2.
FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
}

// lstat, then stat for a link, both relative to `folder` (AT_FDCWD for the current one).
FolderEntry Describe(int folder, const char* name) {
    // This is the answer for a failed lstat whatever its errno, so an entry that may not be looked
    // up reads as Missing too; nothing is thrown here.
    FolderEntry entry{FileKind::Missing, FileKind::Missing, 0, {}};
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return entry;
    entry.kind = entry.target = KindOfMode(info.st_mode);
    if (entry.kind == FileKind::Link) {
        // The second call overwrites `info`, so the identity and size taken below are those of the
        // link's target. A link to a 10-byte file gives Link, Regular and 10; a dangling one gives
        // Link and Missing, with size 0 and the identity left at its default.
        entry.target = ::fstatat(folder, name, &info, 0) == 0 ? KindOfMode(info.st_mode) : FileKind::Missing;
    }
    if (entry.target != FileKind::Missing) entry.identity = IdentityOf(info);
    if (entry.target == FileKind::Regular) entry.size = static_cast<std::uint64_t>(info.st_size);
    return entry;
}

// Callers pass errno as a value, saved beforehand if they must close a descriptor first, since a
// later call may change it.
[[noreturn]] void ThrowOpenError(const std::u16string& path, int error) {
    throw EFOpenError(path, std::strerror(error), error == ENOENT);
}

}  // namespace

FolderEntry DescribePath(const std::u16string& path) { return Describe(AT_FDCWD, EncodeFileName(path).c_str()); }

// Leaves descriptor_ at -1: Subfolder and Parent hand over the descriptor right after, and from
// then on the destructor closes it.
OpenFolder::OpenFolder(std::u16string path, FileIdentity identity) : path_(std::move(path)), identity_(identity) {}

OpenFolder::OpenFolder(const std::u16string& path) : path_(AbsolutePath(path)) {
    // O_DIRECTORY makes the open fail on anything but a folder. O_NOFOLLOW is left out on purpose,
    // as a link is accepted here, unlike in OpenCheckedFolder.
    descriptor_ = ::open(EncodeFileName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor_ < 0) ThrowOpenError(path_, errno);
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0) {
        // The destructor does not run for a constructor that throws, so the descriptor is closed
        // by hand, with errno saved before close can change it.
        const int error = errno;
        ::close(descriptor_);
        ThrowOpenError(path_, error);
    }
    identity_ = IdentityOf(info);
}

OpenFolder::~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

namespace {

// The folder `name` relative to `at`, never through a link, checked to be `expected`.
int OpenCheckedFolder(int at, const char* name, const FileIdentity& expected, FileIdentity& identity,
                      const std::u16string& shownPath) {
    // O_NOFOLLOW covers only the last part of a path, which is enough as `name` is a single entry
    // or "..".
    const int descriptor = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) ThrowOpenError(shownPath, errno);
    struct stat info {};
    int error = 0;
    // The identity is read from the open descriptor and not from the name, so the folder checked
    // is the very one that later opens start from, whatever happens to the name afterwards.
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
    } else {
        identity = IdentityOf(info);
        if (!expected.Matches(identity)) error = ENOENT;  // another folder than the one looked at
    }
    if (error != 0) {
        ::close(descriptor);
        ThrowOpenError(shownPath, error);
    }
    return descriptor;
}

}  // namespace

std::unique_ptr<OpenFolder> OpenFolder::Subfolder(const std::string& name, const FileIdentity& expected) const {
    std::u16string path = path_ + u'/' + DecodeFileName(name);
    FileIdentity identity;
    const int descriptor = OpenCheckedFolder(descriptor_, name.c_str(), expected, identity, path);
    std::unique_ptr<OpenFolder> folder(new OpenFolder(std::move(path), identity));
    folder->descriptor_ = descriptor;
    return folder;
}

std::unique_ptr<OpenFolder> OpenFolder::Parent(const FileIdentity& expected) const {
    const std::size_t slash = path_.rfind(u'/');
    // The text is only cut for showing: "/a/b" gives "/a", and "/a", whose slash is at 0, gives
    // "/" instead of an empty path.
    std::u16string path = slash == 0 || slash == std::u16string::npos ? u"/" : path_.substr(0, slash);
    FileIdentity identity;
    // The kernel resolves ".." from the open folder, so a folder moved since then leads to its new
    // parent, which the check against `expected` then refuses.
    const int descriptor = OpenCheckedFolder(descriptor_, "..", expected, identity, path);
    std::unique_ptr<OpenFolder> folder(new OpenFolder(std::move(path), identity));
    folder->descriptor_ = descriptor;
    return folder;
}

FolderNames OpenFolder::Names() const {
    // A listing of its own: the folder's descriptor stays as it is, for the opens relative to it.
    const int descriptor = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) ThrowOpenError(path_, errno);
    // Once fdopendir succeeds, closedir closes the descriptor as well; when it fails the
    // descriptor is still ours to close, and the null pointer runs no deleter.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(descriptor), ::closedir);
    if (!listing) {
        const int error = errno;
        ::close(descriptor);
        ThrowOpenError(path_, error);
    }
    FolderNames names;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* next = ::readdir(listing.get());
        if (next == nullptr) {
            if (errno != 0) ThrowOpenError(path_, errno);
            return names;
        }
        if (std::strcmp(next->d_name, ".") == 0 || std::strcmp(next->d_name, "..") == 0) continue;
        // Starts are 32-bit offsets. The check keeps room for a longest name and its NUL, so the
        // block cannot outgrow what a start can hold.
        if (names.bytes.size() > std::numeric_limits<std::uint32_t>::max() - NAME_MAX - 1) {
            throw std::length_error("folder listing");
        }
        names.starts.push_back(static_cast<std::uint32_t>(names.bytes.size()));
        // The extra byte copies the NUL that Name relies on: "a" and "bc" give starts 0 and 2 in a
        // block of 5 bytes.
        names.bytes.append(next->d_name, std::strlen(next->d_name) + 1);
    }
}

FolderEntry OpenFolder::Describe(const std::string& name) const {
    // The qualified name is needed: inside the class, the member Describe hides the free function.
    return platform::Describe(descriptor_, name.c_str());
}

}  // namespace platform
