// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/system_error_win32.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

// Opens, reads, inspects and replaces files through the Win32 wide-character calls. Each path goes
// to the system as UTF-16 copied unit for unit, so surrogate pairs pass unchanged. The two reading
// classes hold a handle from construction to destruction and turn system errors into exceptions
// that name the absolute path, while a save reports its result as an Outcome. Nothing is mapped
// here: Map gives null, so content comes through Read, and the other mapping calls are trivial. A
// save writes a neighbouring file, closes it and moves it over the target, in that order.
std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

bool FileExists(const std::u16string& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks twice: with no buffer the system returns the size including the final NUL, then the length
// without it. For C:\a that is 5, then 4, so the NUL stays out of the result. A path the system
// cannot resolve comes back unchanged.
std::u16string AbsolutePath(const std::u16string& path) {
    const std::wstring wide = Wide(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    return std::u16string(full.begin(), full.begin() + length);
}

ReadOnlyRegularFile::ReadOnlyRegularFile(const std::u16string& path) : absolutePath_(AbsolutePath(path)) {
    // Share mode 0: no other handle to the file may be open, and none can be opened while we read.
    handle_ = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        // Saved at once, since later calls may overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        // The flag is true for a missing file or folder only; a sharing violation, say, passes
        // false.
        throw EFOpenError(absolutePath_, SystemErrorText(error), error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
    sizeWhenOpened_ = Size();
}

// By its path: a reparse point is refused as no regular file, unless the walk found a link there.
ReadOnlyRegularFile::ReadOnlyRegularFile(const OpenFolder& folder, const std::string& name, const FileIdentity& /*expected*/,
                                         bool throughLink)
    : ReadOnlyRegularFile(folder.Path() + u'\\' + DecodeFileName(name)) {
    if (throughLink) return;
    // The open above followed a link, so the handle cannot tell; these attributes are those of the
    // name itself.
    const DWORD attributes = ::GetFileAttributesW(Wide(absolutePath_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The object is whole here: its destructor closes the handle.
        throw EFOpenError(absolutePath_, SystemErrorText(ERROR_CANT_ACCESS_FILE));
    }
}

// The largest value, so that no path compares as longer.
std::size_t LongestPath() { return static_cast<std::size_t>(-1); }

ReadOnlyRegularFile::~ReadOnlyRegularFile() { ::CloseHandle(handle_); }

const std::u16string& ReadOnlyRegularFile::Path() const { return absolutePath_; }

std::size_t ReadOnlyRegularFile::Read(void* buffer, std::size_t size) {
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, which is what callers take as
    // the end.
    if (!::ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, nullptr)) {
        throw EReadError(absolutePath_, SystemErrorText(::GetLastError()));
    }
    return count;
}

ReadOnlyStream::ReadOnlyStream(const std::u16string& path) : absolutePath_(AbsolutePath(path)) {
    // Sharing reads and writes lets a file be read that another program is still writing, unlike
    // the share mode 0 above.
    handle_ = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        throw EFOpenError(absolutePath_, SystemErrorText(error), error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
}

ReadOnlyStream::ReadOnlyStream(StandardInput)
    : absolutePath_(u"-"), owned_(false), handle_(::GetStdHandle(STD_INPUT_HANDLE)) {}

ReadOnlyStream::~ReadOnlyStream() {
    if (owned_) ::CloseHandle(handle_);
}

std::size_t ReadOnlyStream::Read(void* buffer, std::size_t size) {
    DWORD count = 0;
    if (!::ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE) return 0;  // the writer of a pipe is done
        throw EReadError(absolutePath_, SystemErrorText(error));
    }
    return count;
}

void ReadOnlyRegularFile::SkipTo(std::int64_t offset) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    // Counted from the start of the file, not from the current position. An offset past the end is
    // accepted, and the next Read then returns 0.
    if (!::SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) {
        throw EReadError(absolutePath_, SystemErrorText(::GetLastError()));
    }
}

std::int64_t ReadOnlyRegularFile::Size() const {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handle_, &size) ? size.QuadPart : 0;
}

bool ReadOnlyRegularFile::SizeIsNominal() const { return false; }

// Not mapped on Windows: a page lost under a mapping there is an exception of its own kind.
const unsigned char* ReadOnlyRegularFile::Map(std::int64_t /*size*/) { return nullptr; }

bool ReadOnlyRegularFile::Populate(std::int64_t /*offset*/, std::int64_t /*size*/) { return false; }

void ReadOnlyRegularFile::Release(std::int64_t /*offset*/, std::int64_t /*size*/) {}

bool ReadMapped(void (*read)(void* context), void* context) {
    read(context);
    return true;
}

FileKind KindOfFile(const std::u16string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::Missing;
    // Tested before the folder bit: a junction carries both and must count as a link.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
    return FileKind::Regular;
}

Outcome ReplaceFileContents(const std::u16string& path, const std::string& bytes, SaveMode mode, std::optional<unsigned>) {
    // Written completely beside the old file first, then moved over it in one step.
    const std::wstring target = Wide(path);
    // In the target's own folder, so the move stays on one volume and is a rename, not a copy.
    const std::wstring temporary = target + L".zorv-md5-new";
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Outcome::Failure(SystemErrorText(::GetLastError()));
    DWORD written = 0;
    // A short count is a failure too, and the flush puts the content on disk before it gets the
    // name.
    bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && ::FlushFileBuffers(file);
    // Taken before CloseHandle can change it; used only when a step failed.
    DWORD error = ::GetLastError();
    ::CloseHandle(file);
    // A new file takes the name only where none has it: a move without replacing fails otherwise.
    const DWORD replacing = mode == SaveMode::Replace ? MOVEFILE_REPLACE_EXISTING : 0;
    // The handle must be closed by now: its share mode 0 would make the move fail.
    if (ok && !::MoveFileExW(temporary.c_str(), target.c_str(), replacing | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = ::GetLastError();
    }
    // Whichever step failed, the target was not replaced; only the neighbouring file has to go.
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        // With CreateNew, a name taken meanwhile shows up here as the move's error.
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return Outcome::NameTaken(SystemErrorText(error));
        return Outcome::Failure(SystemErrorText(error));
    }
    return Outcome::Success();
}

}  // namespace platform
