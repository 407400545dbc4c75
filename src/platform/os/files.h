// SPDX-License-Identifier: MIT
// Files as the program uses them: existence, an unshared read-only open, replacement.
// Paths are UTF-16 text as the window holds them; a relative path is taken from the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/file_error.h"

#include "platform/os/outcome.h"

namespace platform {

// True only for an existing regular file, after following links: a folder, FIFO, socket
// or device counts as missing, so nothing can hang reading a pipe or /dev/zero.
bool FileExists(const std::u16string& path);

std::u16string AbsolutePath(const std::u16string& path);

// The longest path, in bytes, that the system takes in a call; a longer one is "File name too
// long" there (POSIX: PATH_MAX less its NUL). No bound on Windows, whose calls tell it themselves.
std::size_t LongestPath();

// What tells a file from another put at its name later: device and inode on POSIX. Not known
// on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;

    // Unknown on either side matches: there is nothing to tell them apart by.
    bool Matches(const FileIdentity& other) const {
        return !known || !other.known || (device == other.device && inode == other.inode);
    }
};

class OpenFolder;

// A regular file opened for reading only, on both systems without waiting: a FIFO or a device
// at the name is refused before any read. On Windows it is also not shared (share mode 0), which
// POSIX has no means for.
class ReadOnlyRegularFile {
public:
    // Throws EFOpenError naming the absolute path and the system's reason.
    explicit ReadOnlyRegularFile(const std::u16string& path);
    // The entry `name` (bytes) of `folder`, opened relative to it: only through a link when
    // `throughLink` (the walk found a link there), and only if it is the file `expected` (when
    // known). Another file at the name is refused as missing ("No such file or directory", as fts
    // says it); a link where none was, with the system's reason.
    ReadOnlyRegularFile(const OpenFolder& folder, const std::string& name, const FileIdentity& expected, bool throughLink);
    ~ReadOnlyRegularFile();
    ReadOnlyRegularFile(const ReadOnlyRegularFile&) = delete;
    ReadOnlyRegularFile& operator=(const ReadOnlyRegularFile&) = delete;

    // Up to `size` bytes; 0 at the end of the file. Throws EReadError when a read fails.
    std::size_t Read(void* buffer, std::size_t size);
    // The next Read starts `offset` bytes into the file.
    void SkipTo(std::int64_t offset);
    // The file's current size; 0 when it cannot be had.
    std::int64_t Size() const;
    // Its size as the open found it, without asking the system again.
    std::int64_t SizeWhenOpened() const { return sizeWhenOpened_; }
    // Whether the stated size says nothing of the content: files of the kernel's pseudo file
    // systems (/proc, /sys) state 0 or 4096 bytes whatever they hold.
    bool SizeIsNominal() const;
    const std::u16string& Path() const;  // absolute
    // The file's first `size` bytes mapped read-only, to be read without a copy; null where the
    // system cannot map it (then it is read). Unmapped with the object. Read the mapping only
    // through ReadMapped: a file cut short meanwhile takes pages from under it.
    const unsigned char* Map(std::int64_t size);
    // Brings `size` bytes of the mapping from `offset` (a multiple of the page size) into it ahead
    // of their reading, from the disk if need be, so that reading them takes no page fault. False
    // when a page no longer exists (a file cut short there): the reading then meets it itself.
    // Safe from SIGBUS, as ReadMapped.
    bool Populate(std::int64_t offset, std::int64_t size);
    // Lets go of `size` bytes of the mapping from `offset` (a multiple of the page size) once they
    // are read: they no longer count in the program's memory and stay in the system's cache, where
    // the system takes them back as it takes any cached file. Read again, they are mapped again.
    void Release(std::int64_t offset, std::int64_t size);

private:
    // Made absolute only when asked for (an error names it): a list of a million small files
    // asks the system for the current folder a million times otherwise.
    mutable std::u16string absolutePath_;
    mutable bool madeAbsolute_ = false;
    std::int64_t sizeWhenOpened_ = 0;
    void* mapping_ = nullptr;
    std::int64_t mappedSize_ = 0;
#if defined(_WIN32)
    void* handle_;
#else
    int descriptor_;
    unsigned long long device_ = 0;  // of its file system, to know that system again without asking
#endif
};

// A file of any kind opened for reading as the user named it on the command line: a FIFO or
// /dev/fd/N waits for its writer and is read to its end, as standard input is. Only for what the
// user names; a name from a list or a click goes through ReadOnlyRegularFile.
class ReadOnlyStream {
public:
    // Throws EFOpenError naming the absolute path and the system's reason.
    explicit ReadOnlyStream(const std::u16string& path);
    // The process's standard input, read as it comes (what a pipe has, at once) and never closed;
    // its errors name it "-".
    struct StandardInput {};
    explicit ReadOnlyStream(StandardInput);
    ~ReadOnlyStream();
    ReadOnlyStream(const ReadOnlyStream&) = delete;
    ReadOnlyStream& operator=(const ReadOnlyStream&) = delete;

    // Up to `size` bytes; 0 at the end. Throws EReadError when a read fails (a folder, say).
    std::size_t Read(void* buffer, std::size_t size);

private:
    std::u16string absolutePath_;
    bool owned_ = true;
#if defined(_WIN32)
    void* handle_;
#else
    int descriptor_;
#endif
};

// Runs `read(context)`, which reads mapped bytes; false when a page it read no longer existed
// (SIGBUS on POSIX: the file was cut short meanwhile), which ends `read` where it was instead of
// the program. `read` must hold nothing that needs a destructor.
bool ReadMapped(void (*read)(void* context), void* context);

enum class FileKind { Missing, Regular, Link, Folder, Special };
// What the name itself is, links not followed; Special is a FIFO, socket or device.
FileKind KindOfFile(const std::u16string& path);

// Whether a save may replace what is at the name, or only make a file where there is none.
enum class SaveMode { Replace, CreateNew };

// Replaces the file's content with `bytes`: written completely first and only then given the name,
// so an existing file is never lost or half-written. Where the system allows, the content is
// written into a file without a name, and a program killed meanwhile leaves nothing behind; a
// named temporary file beside it is removed when SIGTERM, SIGINT or SIGHUP ends the program.
// A link at the name is replaced itself, never the file it points to. A read-only file (no write
// permission, also for root), a folder or a special file is left as it is. With CreateNew, a
// file that appeared at the name meanwhile is left as it is too and the outcome says NameTaken.
// `permissions` (POSIX): the new file's permission bits, given to it before it has the name, so
// that it is never seen without them (a script without its execute bit); without them it keeps
// those of the file it replaces, or a new one takes the umask's. Windows files have none.
// On failure returns false and gives the reason.
Outcome ReplaceFileContents(const std::u16string& path, const std::string& bytes, SaveMode mode = SaveMode::Replace,
                            std::optional<unsigned> permissions = std::nullopt);

}  // namespace platform
