// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <linux/magic.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/folders.h"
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

namespace {

// A regular file opened for reading at `name` relative to `at`, checked to be `expected`; the
// descriptor blocks on reads, `device` is its file system's and `size` its size. Throws
// EFOpenError naming shownPath().
template <class ShownPath>
int OpenRegularFile(int at, const char* name, int flags, const FileIdentity& expected, const ShownPath& shownPath,
                    unsigned long long& device, std::int64_t& size) {
    // O_NONBLOCK: opening a FIFO put in the file's place must not wait for a writer.
    const int descriptor = ::openat(at, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
    if (descriptor < 0) {
        const int error = errno;
        throw EFOpenError(shownPath(), Reason(error), error == ENOENT || error == ENOTDIR);
    }
    struct stat info {};
    int error = 0;
    if (::fstat(descriptor, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else if (!expected.Matches({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true})) {
        error = ENOENT;  // the file that was found is no longer at the name
    }
    if (error != 0) {
        ::close(descriptor);
        throw EFOpenError(shownPath(), Reason(error), error == ENOENT);
    }
    device = info.st_dev;
    size = static_cast<std::int64_t>(info.st_size);
    // Reads wait again, as for any file: F_SETFL changes only the status flags, and of those
    // the open set only O_NONBLOCK.
    ::fcntl(descriptor, F_SETFL, 0);
    return descriptor;
}

}  // namespace

std::size_t LongestPath() { return PATH_MAX - 1; }

ReadOnlyRegularFile::ReadOnlyRegularFile(const std::u16string& path) : absolutePath_(path) {
    descriptor_ =
        OpenRegularFile(AT_FDCWD, EncodeFileName(path).c_str(), 0, {}, [this] { return Path(); }, device_, sizeWhenOpened_);
}

ReadOnlyRegularFile::ReadOnlyRegularFile(const OpenFolder& folder, const std::string& name, const FileIdentity& expected,
                                         bool throughLink)
    : absolutePath_(folder.Path() + u'/' + DecodeFileName(name)), madeAbsolute_(true) {
    descriptor_ = OpenRegularFile(folder.descriptor_, name.c_str(), throughLink ? 0 : O_NOFOLLOW, expected,
                                  [this] { return Path(); }, device_, sizeWhenOpened_);
}

const std::u16string& ReadOnlyRegularFile::Path() const {
    if (!madeAbsolute_) {
        absolutePath_ = AbsolutePath(absolutePath_);
        madeAbsolute_ = true;
    }
    return absolutePath_;
}

ReadOnlyRegularFile::~ReadOnlyRegularFile() {
    if (mapping_) ::munmap(mapping_, static_cast<std::size_t>(mappedSize_));
    ::close(descriptor_);
}

// File systems on local storage, where a mapped page comes back as a read would: elsewhere (the
// network, user-space file systems) a page may never come, and only a read can be left behind.
bool IsLocalStorage(int descriptor) {
    struct statfs system {};
    if (::fstatfs(descriptor, &system) != 0) return false;
    switch (system.f_type) {
        case EXT4_SUPER_MAGIC:  // also ext2 and ext3
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

const unsigned char* ReadOnlyRegularFile::Map(std::int64_t size) {
    if (mapping_ || size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX || !IsLocalStorage(descriptor_)) {
        return nullptr;
    }
    void* mapping = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, descriptor_, 0);
    if (mapping == MAP_FAILED) return nullptr;
    // Read once from start to end: the system reads ahead and drops what was read.
    ::madvise(mapping, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    mapping_ = mapping;
    mappedSize_ = size;
    return static_cast<const unsigned char*>(mapping);
}

namespace {

// Where a SIGBUS of this thread's mapped read returns to; null outside one.
thread_local sigjmp_buf* mappedReadReturn = nullptr;

void OnBusError(int signal) {
    if (sigjmp_buf* back = mappedReadReturn) ::siglongjmp(*back, 1);
    // Not ours: the program ends as it would have.
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    ::sigemptyset(&original.sa_mask);
    ::sigaction(signal, &original, nullptr);
    ::raise(signal);
}

}  // namespace

bool ReadMapped(void (*read)(void* context), void* context) {
    static const bool installed = [] {
        struct sigaction handler {};
        handler.sa_handler = OnBusError;
        ::sigemptyset(&handler.sa_mask);
        // Not blocked while handled: the jump out of the handler leaves the mask as it was.
        handler.sa_flags = SA_NODEFER;
        return ::sigaction(SIGBUS, &handler, nullptr) == 0;
    }();
    static_cast<void>(installed);
    sigjmp_buf back;
    if (sigsetjmp(back, 0) != 0) {
        mappedReadReturn = nullptr;
        return false;
    }
    mappedReadReturn = &back;
    read(context);
    mappedReadReturn = nullptr;
    return true;
}

namespace {

struct PagesToTouch {
    const unsigned char* start;
    std::size_t length;
    std::size_t pageSize;
};

void TouchPages(void* context) {
    const auto* pages = static_cast<const PagesToTouch*>(context);
    unsigned char sum = 0;
    for (std::size_t offset = 0; offset < pages->length; offset += pages->pageSize) {
        sum ^= static_cast<const volatile unsigned char*>(pages->start)[offset];
    }
    static_cast<void>(sum);
}

}  // namespace

bool ReadOnlyRegularFile::Populate(std::int64_t offset, std::int64_t size) {
    if (!mapping_ || offset < 0 || offset >= mappedSize_ || size <= 0) return false;
    static const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // A read of each page faults it in as the digest would, with the pages around it that the
    // system maps at once (a whole large folio of the page cache): cheaper than MADV_POPULATE_READ,
    // which takes the pages one by one. A page cut off meanwhile ends the touching, not the program.
    PagesToTouch pages{static_cast<const unsigned char*>(mapping_) + offset,
                       static_cast<std::size_t>(std::min(size, mappedSize_ - offset)), pageSize};
    return ReadMapped(TouchPages, &pages);
}

void ReadOnlyRegularFile::Release(std::int64_t offset, std::int64_t size) {
    if (!mapping_ || offset < 0 || offset >= mappedSize_ || size <= 0) return;
    // Only the mapping's page-table entries go; the page cache keeps the pages.
    ::madvise(static_cast<unsigned char*>(mapping_) + offset, static_cast<std::size_t>(std::min(size, mappedSize_ - offset)),
              MADV_DONTNEED);
}

std::size_t ReadOnlyRegularFile::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        const int error = errno;  // before Path() may change it
        if (error != EINTR) throw EReadError(Path(), Reason(error));
    }
}

ReadOnlyStream::ReadOnlyStream(const std::u16string& path) : absolutePath_(AbsolutePath(path)) {
    descriptor_ = ::open(EncodeFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
        const int error = errno;
        throw EFOpenError(absolutePath_, Reason(error), error == ENOENT || error == ENOTDIR);
    }
}

ReadOnlyStream::ReadOnlyStream(StandardInput) : absolutePath_(u"-"), owned_(false), descriptor_(STDIN_FILENO) {}

ReadOnlyStream::~ReadOnlyStream() {
    if (owned_) ::close(descriptor_);
}

std::size_t ReadOnlyStream::Read(void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(descriptor_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw EReadError(absolutePath_, Reason(errno));
    }
}

void ReadOnlyRegularFile::SkipTo(std::int64_t offset) {
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        const int error = errno;
        throw EReadError(Path(), Reason(error));
    }
}

std::int64_t ReadOnlyRegularFile::Size() const {
    struct stat info {};
    return ::fstat(descriptor_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

bool ReadOnlyRegularFile::SizeIsNominal() const {
    // The answer for the file system asked last on this thread: a list of many files on one
    // system asks once (fstatfs sums counters over every processor on ext4).
    thread_local struct {
        bool known = false;
        unsigned long long device = 0;
        bool nominal = false;
    } last;
    if (last.known && last.device == device_) return last.nominal;
    struct statfs system {};
    if (::fstatfs(descriptor_, &system) != 0) return false;
    bool nominal = false;
    switch (system.f_type) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            nominal = true;
            break;
        default:
            break;
    }
    last = {true, device_, nominal};
    return nominal;
}

FileKind KindOfFile(const std::u16string& path) {
    struct stat info {};
    if (::lstat(EncodeFileName(path).c_str(), &info) != 0) return FileKind::Missing;
    if (S_ISREG(info.st_mode)) return FileKind::Regular;
    if (S_ISLNK(info.st_mode)) return FileKind::Link;
    if (S_ISDIR(info.st_mode)) return FileKind::Folder;
    return FileKind::Special;
}

namespace {

// The named temporary file of a save, removed when SIGTERM, SIGINT or SIGHUP ends the program
// while it exists (SIGKILL cannot be heard: that is what the unnamed file is for). The handlers
// are ours only during the save; a signal the program ignored stays ignored. One save at a time
// in the program: the handler knows one name.
class TemporaryName {
public:
    TemporaryName() : oneAtATime_(saving_) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction ours {};
            ours.sa_handler = OnEndingSignal;
            ::sigemptyset(&ours.sa_mask);
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
            if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &ours, nullptr);
        }
    }
    ~TemporaryName() {
        Remove();
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    // Makes the name with `make` (mkstemp, or a link), which fills the template in place; a signal
    // meanwhile waits until it is known whether the name exists. Returns what `make` returned.
    template <typename Maker>
    int Make(const std::string& folder, Maker make) {
        const std::string pattern = folder + "/.zorv-md5-XXXXXX";
        if (pattern.size() >= sizeof path_) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(path_, pattern.c_str(), pattern.size() + 1);
        state_.store(kBeingMade);
        const int result = make(path_);
        state_.store(result >= 0 ? kNamed : kNone);
        if (const int signal = pending_.exchange(0)) EndWith(signal);
        return result;
    }
    const char* path() const { return path_; }
    // The name was given to the file itself, or removed.
    void Forget() { state_.store(kNone); }
    void Remove() {
        if (state_.exchange(kNone) == kNamed) ::unlink(path_);
    }

private:
    enum { kNone, kBeingMade, kNamed };
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

    static void OnEndingSignal(int signal) {
        if (state_.load() == kBeingMade) {
            pending_.store(signal);
            return;
        }
        EndWith(signal);
    }
    // Only async-signal-safe calls: the program ends as the signal would have ended it.
    static void EndWith(int signal) {
        if (state_.exchange(kNone) == kNamed) ::unlink(path_);
        struct sigaction original {};
        original.sa_handler = SIG_DFL;
        ::sigemptyset(&original.sa_mask);
        ::sigaction(signal, &original, nullptr);
        ::raise(signal);
    }

    static inline std::mutex saving_;
    static inline std::atomic<int> state_{kNone};
    static inline std::atomic<int> pending_{0};
    static inline char path_[PATH_MAX];
    const std::lock_guard<std::mutex> oneAtATime_;
    struct sigaction previous_[std::size(kSignals)] {};
};

// Links `source` under the template's name with its last six characters chosen at random, as
// mkstemp chooses them; another choice while the name is taken.
int LinkUnderTemporaryName(char* templateName, const std::string& source) {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    char* const suffix = templateName + std::strlen(templateName) - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < 6; ++i) suffix[i] = kCharacters[random() % (sizeof kCharacters - 1)];
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, templateName, AT_SYMLINK_FOLLOW) == 0) return 0;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Gives the new name to `temporary` without replacing a file there: renameat2 where the file
// system has it, else a second link. EEXIST when the name is taken.
int RenameWithoutReplacing(const char* temporary, const char* target) {
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(temporary, target) != 0) return -1;
    ::unlink(temporary);
    return 0;
}

bool WriteAndSync(int descriptor, const std::string& bytes, mode_t mode, int& error) {
    const bool ok = ::fchmod(descriptor, mode) == 0 && WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    error = errno;
    if (::close(descriptor) != 0 && ok) {
        error = errno;
        return false;
    }
    return ok;
}

}  // namespace

Outcome ReplaceFileContents(const std::u16string& path, const std::string& bytes, SaveMode saveMode,
                            std::optional<unsigned> permissions) {
    const std::string target = EncodeFileName(path);
    const auto fail = [](int error) { return error == EEXIST ? Outcome::NameTaken(Reason(error)) : Outcome::Failure(Reason(error)); };
    // What is at the name is replaced, a link by a file too: never the file a link points to.
    struct stat old {};
    const bool existed = ::lstat(target.c_str(), &old) == 0;
    if (existed) {
        if (S_ISDIR(old.st_mode)) return Outcome::Failure(Reason(EISDIR));
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) return Outcome::Failure("Not a regular file");
        if (saveMode == SaveMode::CreateNew) return fail(EEXIST);
        // A read-only file keeps its content, also for root, whom the system would let write.
        if (S_ISREG(old.st_mode) && (old.st_mode & 0222) == 0) return Outcome::Failure(Reason(EACCES));
        // The system's own reason otherwise: a read-only file system is EROFS, not a permission.
        if (S_ISREG(old.st_mode) && ::access(target.c_str(), W_OK) != 0) return Outcome::Failure(Reason(errno));
    }
    const mode_t mode = permissions                             ? static_cast<mode_t>(*permissions & 07777)
                        : existed && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                          : (0666 & ~CurrentUmask());
    const std::string folder = FolderOf(target);
    TemporaryName temporary;
    int error = 0;

    // The content in a file without a name, which a kill at any moment leaves to the system to
    // take back; it gets the name only once it is whole.
    // It is named through /proc: without /proc (a bare chroot) the named way below is taken.
    const bool canBeNamed = ::access("/proc/self/fd", X_OK) == 0;
    const int unnamed = canBeNamed ? ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    if (!canBeNamed) errno = EOPNOTSUPP;
    if (unnamed >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        bool ok = ::fchmod(unnamed, mode) == 0 && WriteAll(unnamed, bytes) && ::fsync(unnamed) == 0;
        error = errno;
        if (ok && saveMode == SaveMode::CreateNew) {
            // A link fails where the name is taken: the new name is made exclusively.
            ok = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
            error = errno;
        } else if (ok) {
            // No link replaces: a name beside it for the moment of the rename.
            ok = temporary.Make(folder, [&self](char* name) { return LinkUnderTemporaryName(name, self); }) == 0 &&
                 ::rename(temporary.path(), target.c_str()) == 0;
            error = errno;
            if (ok) temporary.Forget();
        }
        if (::close(unnamed) != 0 && ok) {
            ok = false;
            error = errno;
        }
        return ok ? Outcome::Success() : fail(error);
    }
    // A file system without unnamed files: a named one beside the target.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
    const int named = temporary.Make(folder, [](char* name) { return ::mkstemp(name); });
    if (named < 0) return fail(errno);
    bool ok = WriteAndSync(named, bytes, mode, error);
    if (ok) {
        ok = (saveMode == SaveMode::CreateNew ? RenameWithoutReplacing(temporary.path(), target.c_str())
                                              : ::rename(temporary.path(), target.c_str())) == 0;
        error = errno;
        if (ok) temporary.Forget();
    }
    return ok ? Outcome::Success() : fail(error);
}

}  // namespace platform
