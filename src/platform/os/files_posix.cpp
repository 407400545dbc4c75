// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

std::string Reason(int error) { return std::strerror(error); }

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder part of a path with at least one slash in it, or "." for none.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool WriteAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FileExists(const std::u16string& path) { return IsRegularFile(EncodeFileName(path)); }

// Made absolute from the current folder, then cleaned of "." and ".." and repeated slashes
// lexically, without looking at the file system (as the Windows side does).
std::u16string AbsolutePath(const std::u16string& path) {
    std::u16string absolute = path;
    if (path.empty() || path.front() != u'/') {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) == nullptr) return path;
        absolute = DecodeFileName(folder) + u'/' + path;
    }
    std::vector<std::u16string> parts;
    for (std::size_t start = 0; start <= absolute.size();) {
        const std::size_t slash = std::min(absolute.find(u'/', start), absolute.size());
        const std::u16string part = absolute.substr(start, slash - start);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::u16string cleaned;
    for (const std::u16string& part : parts) cleaned += u'/' + part;
    return cleaned.empty() ? u"/" : cleaned;
}

ReadOnlyRegularFile::ReadOnlyRegularFile(const std::u16string& path) : absolutePath_(AbsolutePath(path)) {
    // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
    descriptor_ = ::open(EncodeFileName(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) {
        const int error = errno;
        throw EFOpenError(absolutePath_, Reason(error), error == ENOENT || error == ENOTDIR);
    }
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(descriptor_);
        throw EFOpenError(absolutePath_, Reason(error));
    }
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
}

ReadOnlyRegularFile::~ReadOnlyRegularFile() { ::close(descriptor_); }

std::size_t ReadOnlyRegularFile::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw EReadError(absolutePath_, Reason(errno));
    }
}

ReadOnlyStream::ReadOnlyStream(const std::u16string& path) : absolutePath_(AbsolutePath(path)) {
    descriptor_ = ::open(EncodeFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        const int error = errno;
        throw EFOpenError(absolutePath_, Reason(error), error == ENOENT || error == ENOTDIR);
    }
}

ReadOnlyStream::~ReadOnlyStream() { ::close(descriptor_); }

std::size_t ReadOnlyStream::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw EReadError(absolutePath_, Reason(errno));
    }
}

std::int64_t ReadOnlyRegularFile::Size() const {
    struct stat info {};
    return ::fstat(descriptor_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

bool ReadOnlyRegularFile::SizeIsNominal() const {
    struct statfs system {};
    if (::fstatfs(descriptor_, &system) != 0) return false;
    switch (system.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

FileKind KindOfFile(const std::u16string& path) {
    struct stat info {};
    if (::lstat(EncodeFileName(path).c_str(), &info) != 0) return FileKind::Missing;
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISLNK(info.st_mode)) return FileKind::Link;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    return FileKind::Special;
}

Outcome ReplaceFileContents(const std::u16string& path, const std::string& bytes) {
    const std::string target = EncodeFileName(path);
    const auto fail = [](const std::string& why) { return Outcome::Failure(why); };
    // What is at the name is replaced, a link by a file too: never the file a link points to.
    struct stat old {};
    const bool existed = ::lstat(target.c_str(), &old) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode)) return fail(Reason(EISDIR));
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return fail("Not a regular file");
        // A read-only file keeps its content, also for root, whom the system would let write.
        if (S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0) return fail(Reason(EACCES));
        // The system's own reason otherwise: a read-only file system is EROFS, not a permission.
        if (S_ISREG(old.st_mode) && ::access(target.c_str(), W_OK) != 0) return fail(Reason(errno));
    }

    std::string temporary = FolderOf(target) + "/.zorv-md5-XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return fail(Reason(errno));
    const mode_t mode = existed && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    bool ok = ::fchmod(descriptor, mode) == 0 && WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    int error = errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(Reason(error));
    }
    return Outcome::Success();
}

}  // namespace platform
