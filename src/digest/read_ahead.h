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
#include <thread>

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
    static void Read(const std::shared_ptr<Shared>& shared, const std::stop_token& stop);

    std::shared_ptr<Shared> shared_;
    std::jthread reader_;
    std::optional<std::stop_callback<std::function<void()>>> onStop_;
};
