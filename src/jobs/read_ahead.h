// SPDX-License-Identifier: MIT
// A file read ahead of its digest: a reader thread fetches the next pieces from the system while
// the caller digests the one before, so that copying from the page cache or waiting for the disk
// no longer adds to the digest's time. Memory stays at a few pieces, whatever the file's size.
// A stop is heard at once on both sides, also while the reader waits for a read that does not
// return (a hung mount, a dying disk): the caller is never held by the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "jobs/leavable_thread.h"
#include "platform/os/files.h"

class ReadAhead {
public:
    // One fetch from the system: its bytes, and the file's stated size right after it when asked for.
    struct Piece {
        const unsigned char* bytes;
        std::size_t count;  // 0 at the end of the file
        std::int64_t sizeAfter;
    };

    // Starts reading at once. `withSizes`: the stated size is fetched after each piece. The file
    // is shared with the reader, which may outlive this object by the read it is waiting for.
    ReadAhead(std::shared_ptr<platform::ReadOnlyRegularFile> file, bool withSizes, std::stop_token stop = {});
    // Stops the reader: it starts no further read. A reader idle or between reads is waited for;
    // one inside a read is left to end by itself, as the read returns.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece, in the order of the file, valid until the next call; none once a stop is
    // requested, at once even while the reader waits for the system. Rethrows a failed read
    // (platform::EReadError) in its place.
    std::optional<Piece> Next();

private:
    struct Shared;
    static void Read(const std::shared_ptr<Shared>& shared, LeavableThread::Self& self);

    std::shared_ptr<Shared> shared_;
    std::stop_source stop_;
    LeavableThread reader_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};

// The pages of a mapped file brought into the mapping ahead of its digest, on a thread of its own:
// the digest then reads them without page faults, and the system's share of the work (and any wait
// for the disk) falls on the other core. Only for mappings, which are made on local storage alone.
// What the digest has passed is let go of, so that the program holds a window of the file in its
// memory, a few tens of MiB, whatever the file's size.
// A stop is heard at once: no bringing in starts after it, and one under way is not waited for.
class PagesAhead {
public:
    // Starts at once from the file's start; `size` is the mapping's.
    PagesAhead(std::shared_ptr<platform::ReadOnlyRegularFile> file, std::int64_t size, std::stop_token stop = {});
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // The digest has come `position` bytes into the file: the pages a window beyond are brought in,
    // and those before are let go of.
    void Reached(std::int64_t position);

private:
    struct Shared;
    static void BringIn(const std::shared_ptr<Shared>& shared, LeavableThread::Self& self);

    std::shared_ptr<Shared> shared_;
    std::int64_t released_ = 0;  // the mapping before it is let go of
    std::stop_source stop_;
    LeavableThread helper_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};
