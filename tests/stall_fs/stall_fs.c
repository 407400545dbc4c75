// SPDX-License-Identifier: MIT
// A file system of the tests' own that serves the regular files of a folder, read-only, and can
// stall a read: the read of FILE that covers byte OFFSET waits until it is released, as a read
// from a hung mount or a dying disk does.
//
// Usage: stall_fs SOURCE EVENTS_FD MOUNTPOINT [fuse options]
// Control, by writing to files at the root of the mount:
//   .stall     "NAME OFFSET": the next read of /NAME that covers OFFSET stalls
//   .release   anything: a stalled read goes on, and no further read stalls until armed again
// Events, one line each on the descriptor EVENTS_FD: "stalled NAME OFFSET" when a read stalls,
// "mounted" once it serves, "closed NAME END" when the last descriptor of a served file is closed,
// with the end of the furthest read served since the last open (one reader at a time).
// When EVENTS_FD is a pipe whose reader ends (the test died, say while a read stalled), the mount
// is detached and the server ends: nothing is left mounted, nor waits for a test that is gone.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int source;  // the served folder
static int events = -1;
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t released = PTHREAD_COND_INITIALIZER;
static char stallName[NAME_MAX + 1];
static long long stallOffset = -1;
static unsigned long releases;
static long long furthest;  // the end of the furthest read served since the last open

static const char kStall[] = "/.stall";
static const char kRelease[] = "/.release";

static void Tell(const char* line) {
    if (events >= 0 && write(events, line, strlen(line)) < 0) perror("stall_fs events");
}

static int IsControl(const char* path) { return strcmp(path, kStall) == 0 || strcmp(path, kRelease) == 0; }

static int GetAttributes(const char* path, struct stat* info, struct fuse_file_info* file) {
    (void)file;
    if (IsControl(path)) {
        memset(info, 0, sizeof *info);
        info->st_mode = S_IFREG | 0200;
        info->st_nlink = 1;
        return 0;
    }
    const char* relative = path[1] ? path + 1 : ".";
    if (fstatat(source, relative, info, AT_SYMLINK_NOFOLLOW) != 0) return -errno;
    info->st_mode &= (mode_t)~0222;
    return 0;
}

static int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* file,
                      enum fuse_readdir_flags flags) {
    (void)offset, (void)file, (void)flags;
    if (strcmp(path, "/") != 0) return -ENOTDIR;
    const int folder = openat(source, ".", O_RDONLY | O_DIRECTORY);
    if (folder < 0) return -errno;
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return -errno;
    }
    for (struct dirent* entry; (entry = readdir(listing));) fill(buffer, entry->d_name, NULL, 0, 0);
    closedir(listing);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* file) {
    if (IsControl(path)) return (file->flags & O_ACCMODE) == O_WRONLY ? 0 : -EACCES;
    if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    const int descriptor = openat(source, path + 1, O_RDONLY);
    if (descriptor < 0) return -errno;
    file->fh = (uint64_t)descriptor;
    pthread_mutex_lock(&mutex);
    furthest = 0;
    pthread_mutex_unlock(&mutex);
    file->direct_io = 1;  // every read reaches us: nothing is answered from the page cache
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file) {
    pthread_mutex_lock(&mutex);
    if (stallOffset >= offset && stallOffset < offset + (off_t)size && strcmp(stallName, path + 1) == 0) {
        stallOffset = -1;
        const unsigned long release = releases;
        char line[PATH_MAX + 32];
        snprintf(line, sizeof line, "stalled %s %lld\n", path + 1, (long long)offset);
        Tell(line);
        // A program that ends interrupts the read, which gives way as a killable wait does (a hung
        // NFS mount): the kernel would otherwise keep the ending process until the read is
        // answered. The interrupt has no wake-up of its own, so it is looked for every 10 ms.
        while (releases == release && !fuse_interrupted()) {
            struct timespec until;
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += 10 * 1000 * 1000;
            if (until.tv_nsec >= 1000 * 1000 * 1000) {
                until.tv_nsec -= 1000 * 1000 * 1000;
                ++until.tv_sec;
            }
            pthread_cond_timedwait(&released, &mutex, &until);
        }
        if (releases == release) {
            pthread_mutex_unlock(&mutex);
            return -EINTR;
        }
    }
    pthread_mutex_unlock(&mutex);
    const ssize_t count = pread((int)file->fh, buffer, size, offset);
    if (count < 0) return -errno;
    pthread_mutex_lock(&mutex);
    if (offset + count > furthest) furthest = offset + count;
    pthread_mutex_unlock(&mutex);
    return (int)count;
}

static int Write(const char* path, const char* bytes, size_t size, off_t offset, struct fuse_file_info* file) {
    (void)offset, (void)file;
    char command[PATH_MAX + 32];
    const size_t length = size < sizeof command - 1 ? size : sizeof command - 1;
    memcpy(command, bytes, length);
    command[length] = '\0';
    pthread_mutex_lock(&mutex);
    if (strcmp(path, kStall) == 0) {
        if (sscanf(command, "%255s %lld", stallName, &stallOffset) != 2) stallOffset = -1;
    } else if (strcmp(path, kRelease) == 0) {
        stallOffset = -1;
        ++releases;
        pthread_cond_broadcast(&released);
    }
    pthread_mutex_unlock(&mutex);
    return (int)size;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* file) {
    (void)size, (void)file;
    return IsControl(path) ? 0 : -EROFS;
}

static int Release(const char* path, struct fuse_file_info* file) {
    if (IsControl(path)) return 0;
    close((int)file->fh);
    char line[PATH_MAX + 16];
    pthread_mutex_lock(&mutex);
    snprintf(line, sizeof line, "closed %s %lld\n", path + 1, furthest);
    pthread_mutex_unlock(&mutex);
    Tell(line);
    return 0;
}

static void* Start(struct fuse_conn_info* connection, struct fuse_config* config) {
    (void)connection;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    Tell("mounted\n");
    return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = GetAttributes,
    .open = Open,
    .read = Read,
    .write = Write,
    .truncate = Truncate,
    .release = Release,
    .readdir = ReadFolder,
    .init = Start,
};

static const char* mountPoint;

// Waits for the end of the events' reader, then detaches the mount and ends the server.
static void* WatchTheReader(void* unused) {
    (void)unused;
    struct pollfd reader = {.fd = events, .events = 0, .revents = 0};
    while (poll(&reader, 1, -1) < 0 || !(reader.revents & (POLLERR | POLLHUP | POLLNVAL))) {
    }
    if (umount2(mountPoint, MNT_DETACH) != 0) {
        const pid_t child = fork();
        if (child == 0) {
            execlp("fusermount3", "fusermount3", "-uz", mountPoint, (char*)NULL);
            _exit(127);
        }
        if (child > 0) waitpid(child, NULL, 0);
    }
    _exit(0);
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fputs("usage: stall_fs SOURCE EVENTS_FD MOUNTPOINT [fuse options]\n", stderr);
        return 2;
    }
    source = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0) {
        perror(argv[1]);
        return 1;
    }
    events = atoi(argv[2]);
    mountPoint = argv[3];
    struct stat eventsKind;
    pthread_t watcher;
    if (fstat(events, &eventsKind) == 0 && S_ISFIFO(eventsKind.st_mode) &&
        pthread_create(&watcher, NULL, WatchTheReader, NULL) == 0) {
        pthread_detach(watcher);
    }
    // fuse_main sees: program, mount point, its options; in the foreground, one thread per request,
    // so that a release is heard while a read stalls.
    char* fuseArguments[64] = {argv[0], argv[3], "-f"};
    int count = 3;
    for (int i = 4; i < argc && count < 63; ++i) fuseArguments[count++] = argv[i];
    return fuse_main(count, fuseArguments, &kOperations, NULL);
}
