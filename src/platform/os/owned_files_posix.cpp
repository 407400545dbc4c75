// SPDX-License-Identifier: MIT
#include "platform/os/owned_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/os/files.h"
#include "platform/os/text_encoding.h"

namespace platform {
namespace {

using Kind = VerbProblem::Kind;

// The verb's own scripts and entries are small: anything larger is not ours.
constexpr std::size_t kOwnFileLimit = 64 << 10;

// For problems found by the verb's own rules, not by a system call, hence the empty reason.
VerbProblem ProblemOf(Kind kind, const std::string& part, const std::string& path) {
    return {.kind = kind, .part = part, .path = path, .reason = {}};
}

// Whether a file that the verb would replace or remove is one of ours: it carries the mark, or
// it is what an earlier version wrote without one: its script, which starts with these lines, or
// a desktop entry with the program's icon (the only entries that ever carried that icon in these
// folders were the verb's).
bool IsOurs(const std::string& content) {
    static const std::string earlierScript = "#!/bin/sh\ncase $1 in\n/*) file=$1 ;;\n*) file=$PWD/$1 ;;\nesac\nexec ";
    // The mark counts wherever it stands, while the older forms must begin the file: rfind with
    // position 0 tests only the start. The line ends around the icon line make the whole line
    // match, so a longer icon name that merely begins with the ID does not count.
    return content.find(kVerbMark) != std::string::npos || content.rfind(earlierScript, 0) == 0 ||
           (content.rfind("[Desktop Entry]\n", 0) == 0 &&
            content.find("\nIcon=" ZORV_APP_ID "\n") != std::string::npos);
}

// What stands at a name the verb is about to replace or remove: nothing, ours, or a problem.
std::optional<VerbProblem> CheckOurs(const std::string& part, const std::string& path, bool& exists) {
    const FilePlace place = PlaceOf(part, path);
    // Set before the place is checked: a link with a problem still occupies the name.
    exists = true;
    if (place.problem) return place.problem;
    const SmallFile existing = ReadSmallFile(part, place.path, kOwnFileLimit);
    exists = existing.exists;
    if (!existing.exists) return std::nullopt;
    // A failed read says nothing about whose file it is, so it is passed on as it is. Files that
    // are too large or not regular fall through to NotOurs: 70,000 bytes exceed the limit of
    // 65,536, so such a file cannot be the verb's.
    if (existing.problem && existing.problem->kind == Kind::System) return existing.problem;
    if (existing.problem || !IsOurs(existing.bytes)) return ProblemOf(Kind::NotOurs, part, path);
    return std::nullopt;
}

}  // namespace

VerbProblem SystemProblem(const std::string& part, const std::string& path, int error) {
    return {.kind = Kind::System, .part = part, .path = path, .reason = std::strerror(error)};
}

std::optional<VerbProblem> MakeFolders(const std::string& part, const std::string& folder) {
    // Starting at 1 skips the leading slash. For "/a/b" the rounds make "/a" and then "/a/b",
    // after which start is 5, past the size of 4, and the loop ends; an empty folder makes
    // nothing.
    for (std::size_t start = 1; start <= folder.size();) {
        const std::size_t slash = std::min(folder.find('/', start), folder.size());
        const std::string path = folder.substr(0, slash);
        // EEXIST is the usual case for the upper folders. Trying mkdir first, without a look
        // beforehand, also copes with another process making the folder at the same moment.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return SystemProblem(part, path, errno);
        start = slash + 1;
    }
    return std::nullopt;
}

FilePlace PlaceOf(const std::string& part, const std::string& path) {
    struct stat info {};
    // A missing name is no problem here: it is returned as it stands, and ReadSmallFile then
    // reports that nothing exists there.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return {.path = path, .problem = std::nullopt};
    // realpath follows a chain of links to its end and, given a null buffer, allocates the result
    // with malloc, hence the deleter free.
    const std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), std::free);
    if (!target) {
        // Only a missing target makes the link dangling; other failures, such as links that lead
        // in a circle, keep the system's reason.
        if (errno == ENOENT) return {.path = path, .problem = ProblemOf(Kind::DanglingLink, part, path)};
        return {.path = path, .problem = SystemProblem(part, path, errno)};
    }
    // `info` still describes the link from lstat, so the target is looked at anew before its kind
    // is judged.
    if (::stat(target.get(), &info) != 0) return {.path = path, .problem = SystemProblem(part, path, errno)};
    if (!S_ISREG(info.st_mode)) return {.path = path, .problem = ProblemOf(Kind::NotARegularFile, part, path)};
    return {.path = target.get(), .problem = std::nullopt};
}

SmallFile ReadSmallFile(const std::string& part, const std::string& path, std::size_t limit) {
    SmallFile result;
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one. O_NOCTTY keeps a
    // terminal at the name from becoming this process's controlling terminal.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        // ENOTDIR means that something above the name is not a folder, so no file can be there
        // either; both cases are an ordinary absence.
        if (errno == ENOENT || errno == ENOTDIR) return result;
        // A file that cannot be opened must count as existing: CheckOurs looks at `exists` before
        // `problem` and would otherwise take the name for free.
        result.exists = true;
        result.problem = SystemProblem(part, path, errno);
        return result;
    }
    result.exists = true;
    struct stat info {};
    // Asked of the descriptor, so the file judged is the one that will be read.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.problem = ProblemOf(Kind::NotARegularFile, part, path);
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        result.problem = ProblemOf(Kind::TooLarge, part, path);
    } else {
        char buffer[16384];
        ssize_t count = 0;
        while ((count = ::read(descriptor, buffer, sizeof buffer)) != 0) {
            // A signal that interrupts the read is no failure; the same read is tried again.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                // Bytes read so far stay in the result, so callers have to look at `problem`
                // before they use them.
                result.problem = SystemProblem(part, path, errno);
                break;
            }
            result.bytes.append(buffer, static_cast<std::size_t>(count));
            // A file of exactly `limit` bytes is accepted, here as in the size check above.
            if (result.bytes.size() > limit) {  // it grew while read
                result.problem = ProblemOf(Kind::TooLarge, part, path);
                break;
            }
        }
    }
    ::close(descriptor);
    return result;
}

std::optional<VerbProblem> ReplaceThroughLink(const std::string& part, const std::string& path,
                                              const std::string& bytes, std::optional<mode_t> mode) {
    const FilePlace place = PlaceOf(part, path);
    if (place.problem) return place.problem;
    // The bytes go to the resolved place, which leaves the link alone, while problems name `path`,
    // as the caller knows it.
    const Outcome replaced = ReplaceFileContents(DecodeFileName(place.path), bytes, SaveMode::Replace,
                                                 mode ? std::optional<unsigned>(*mode) : std::nullopt);
    if (!replaced) {
        return VerbProblem{.kind = Kind::System, .part = part, .path = path, .reason = replaced.reason()};
    }
    return std::nullopt;
}

std::optional<VerbProblem> WriteOwnFile(const std::string& part, const std::string& path, const std::string& content,
                                        mode_t mode) {
    // Folders come first, so those made stay even if the check below then refuses to write.
    if (auto problem = MakeFolders(part, path.substr(0, path.rfind('/')))) return problem;
    bool exists = false;
    // `exists` is not needed afterwards: a free name and a file of ours are written in the same
    // way.
    if (auto problem = CheckOurs(part, path, exists)) return problem;
    // The mode before the name: a kill between the two must not leave a script that cannot run.
    return ReplaceThroughLink(part, path, content, mode);
}

std::optional<VerbProblem> RemoveOwnFile(const std::string& part, const std::string& path, bool quietIfNotOurs,
                                         bool* removed) {
    bool exists = false;
    std::optional<VerbProblem> problem = CheckOurs(part, path, exists);
    // The quiet case drops NotOurs, DanglingLink and NotARegularFile, but a system failure is
    // still reported, since it leaves open whether a file of ours remains.
    if (problem) return quietIfNotOurs && problem->kind != Kind::System ? std::nullopt : problem;
    if (!exists) return std::nullopt;
    // Takes `path` and not the resolved place, so a link goes and its target stays. ENOENT means
    // that the name vanished since the check, which is the result wanted.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return SystemProblem(part, path, errno);
    if (removed) *removed = true;
    return std::nullopt;
}

}  // namespace platform
