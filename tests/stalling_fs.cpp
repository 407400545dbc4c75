// SPDX-License-Identifier: MIT
// A FUSE file system of one file, "stalled" (1 MiB), whose reads past its first 64 KiB wait, as
// on a hung network mount or a dying disk, until a line comes on standard input. It runs as a
// process of its own, so that a test process that dies while one of its threads waits on the
// file cannot wait for itself: on the end of standard input it detaches the mount and exits,
// which fails whatever still waits on it.
// Standard output says "mounted" (or "failed"), then "stalled" when a read waits and "closed"
// when the file is closed. Usage: stalling_fs MOUNT_POINT
#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr off_t kSize = 1 << 20;

std::mutex lock;
std::condition_variable changed;
bool released = false;

void Say(const char* event) {
    const std::lock_guard guard(lock);
    std::printf("%s\n", event);
    std::fflush(stdout);
}

int GetAttributes(const char* path, struct stat* info, fuse_file_info*) {
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
    } else if (std::strcmp(path, "/stalled") == 0) {
        info->st_mode = S_IFREG | 0444;
        info->st_size = kSize;
    } else {
        return -ENOENT;
    }
    info->st_nlink = 1;
    return 0;
}

int Open(const char*, fuse_file_info* file) {
    file->direct_io = 1;  // each read() of the program under test is one read here
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (offset >= 64 * 1024) {
        Say("stalled");
        std::unique_lock guard(lock);
        changed.wait(guard, [] { return released; });
    }
    const auto count = static_cast<size_t>(std::clamp<off_t>(kSize - offset, 0, static_cast<off_t>(size)));
    std::memset(buffer, 'x', count);
    return static_cast<int>(count);
}

int Release(const char*, fuse_file_info*) {
    Say("closed");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string mountPoint = argv[1];
    fuse_operations operations{};
    operations.getattr = GetAttributes;
    operations.open = Open;
    operations.read = Read;
    operations.release = Release;
    fuse_args arguments = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&arguments, argv[0]);
    fuse* system = fuse_new(&arguments, &operations, sizeof operations, nullptr);
    if (system == nullptr || fuse_mount(system, mountPoint.c_str()) != 0) {
        Say("failed");
        return 1;
    }
    Say("mounted");
    std::thread([mountPoint] {
        for (std::string line; std::getline(std::cin, line);) {
            const std::lock_guard guard(lock);
            released = true;
            changed.notify_all();
        }
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        std::_Exit(0);
    }).detach();
    fuse_loop(system);
    return 0;
}
