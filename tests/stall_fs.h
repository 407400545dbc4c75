// SPDX-License-Identifier: MIT
// A mount of the tests' own file system (stall_fs/stall_fs.c) over the files of a folder, where a
// read can be made to stall until released: a hung mount or a dying disk on request. Mounted in a
// temporary folder by the constructor, unmounted by the destructor even when a test fails (a
// stalled read is released first, and a mount still busy is detached lazily).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

class StallFs {
public:
    // Serves the files of `source`. Mounted() tells whether it worked: without /dev/fuse or
    // fusermount3 there is no mount, and a test skips.
    explicit StallFs(const std::string& source) {
        char folder[] = "/tmp/stall-fs-XXXXXX";
        if (::mkdtemp(folder) == nullptr) return;
        mountPoint_ = folder;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        events_ = ends[0];
        const std::string eventsFd = std::to_string(ends[1]);
        std::vector<const char*> arguments = {ZORV_STALL_FS, source.c_str(), eventsFd.c_str(), mountPoint_.c_str(),
                                              nullptr};
        server_ = ::fork();
        if (server_ == 0) {
            ::fcntl(ends[1], F_SETFD, 0);  // the events' descriptor goes on to the server
            ::execv(arguments[0], const_cast<char* const*>(arguments.data()));
            ::_exit(127);
        }
        ::close(ends[1]);
        mounted_ = server_ > 0 && WaitFor("mounted").has_value();
    }

    ~StallFs() {
        if (mounted_) {
            Release();
            // A reader still holding a file keeps the mount busy: detached then, and gone once
            // the reader lets go.
            if (!Run("fusermount3 -u ")) Run("fusermount3 -uz ");
        }
        if (server_ > 0) {
            if (!mounted_) ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
        if (events_ >= 0) ::close(events_);
        if (!mountPoint_.empty()) ::rmdir(mountPoint_.c_str());
    }
    StallFs(const StallFs&) = delete;
    StallFs& operator=(const StallFs&) = delete;

    bool Mounted() const { return mounted_; }
    // The served file's path in the mount.
    std::string Path(const std::string& name) const { return mountPoint_ + '/' + name; }

    // The next read of `name` that covers byte `offset` stalls until Release.
    void StallReadAt(const std::string& name, long long offset) {
        Control(".stall", name + ' ' + std::to_string(offset));
    }
    // A stalled read goes on; none stalls again until armed again.
    void Release() { Control(".release", "go"); }

    // Waits up to 60 s for the server's next event that starts with `prefix` ("stalled NAME",
    // "closed NAME") and gives the rest of its line; none when none comes or the server ends.
    // Earlier events are passed over.
    std::optional<std::string> WaitFor(const std::string& prefix) {
        for (;;) {
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
            }
            pollfd wait{events_, POLLIN, 0};
            if (::poll(&wait, 1, 60000) != 1) return std::nullopt;
            char bytes[256];
            const ssize_t count = ::read(events_, bytes, sizeof bytes);
            if (count <= 0) return std::nullopt;
            pending_.append(bytes, static_cast<std::size_t>(count));
        }
    }

private:
    void Control(const char* file, const std::string& command) const {
        const int descriptor = ::open(Path(file).c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) return;
        const bool told = ::write(descriptor, command.data(), command.size()) == static_cast<ssize_t>(command.size());
        ::close(descriptor);
        if (!told) std::perror(file);
    }
    bool Run(const std::string& command) const {
        return std::system((command + '\'' + mountPoint_ + "' 2>/dev/null").c_str()) == 0;
    }

    std::string mountPoint_;
    int events_ = -1;
    pid_t server_ = -1;
    bool mounted_ = false;
    std::string pending_;
};
