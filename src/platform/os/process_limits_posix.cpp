// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <thread>

#include "platform/os/process_limits.h"

namespace platform {

unsigned UsableProcessorCount() {
    cpu_set_t processors;
    CPU_ZERO(&processors);
    if (::sched_getaffinity(0, sizeof processors, &processors) == 0) {
        const int count = CPU_COUNT(&processors);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // More processors than a cpu_set_t holds (over 1,024), or no answer.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);  // refused (the hard limit above the kernel's): left as it was
}

std::size_t OpenFilesLeft() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX / 2;
    std::size_t open = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] != '.') ++open;
        }
        ::closedir(folder);
        if (open > 0) --open;  // the folder's own descriptor, closed again
    } else {
        open = static_cast<std::size_t>(limit.rlim_cur) / 2;  // without /proc: half kept for the rest
    }
    const auto allowed = static_cast<std::size_t>(limit.rlim_cur);
    return allowed > open ? allowed - open : 0;
}

namespace {
bool standardInputWasClosed = false;
}  // namespace

bool StandardInputWasClosed() { return standardInputWasClosed; }

void KeepStandardDescriptorsTaken() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        if (descriptor == STDIN_FILENO) standardInputWasClosed = true;
        // The lowest free number, so this one, as those below are taken. Not O_CLOEXEC: a program
        // this one starts gets it as its own standard descriptor.
        if (::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY) < 0) return;
    }
}

}  // namespace platform
