// SPDX-License-Identifier: MIT
// A file read ahead of its digest: a reader thread fetches the next pieces from the system while
// the caller digests the one before, so that copying from the page cache or waiting for the disk
// no longer adds to the digest's time. Memory stays at a few pieces, whatever the file's size.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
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

    // Starts reading at once. `withSizes`: the stated size is fetched after each piece.
    ReadAhead(platform::ReadOnlyRegularFile& file, bool withSizes);
    // Stops the reader, which ends with the fetch under way.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece, in the order of the file; valid until the next call. Rethrows a failed
    // read (platform::EReadError) in its place.
    Piece Next();

private:
    static constexpr int kSlots = 4;
    static constexpr std::size_t kPieceSize = 256 * 1024;  // a multiple of the 4096-byte block

    struct Slot {
        std::unique_ptr<unsigned char[]> bytes{new unsigned char[kPieceSize]};
        std::size_t count = 0;
        std::int64_t sizeAfter = 0;
        std::exception_ptr error;
    };

    void Read();

    platform::ReadOnlyRegularFile& file_;
    const bool withSizes_;
    Slot slots_[kSlots];
    std::mutex mutex_;
    std::condition_variable changed_;
    int filled_ = 0;         // slots read and not yet handed out (or still in the caller's hands)
    int nextToRead_ = 0;
    int nextToTake_ = 0;
    bool handedOut_ = false;  // the caller holds the slot before nextToTake_
    bool stopping_ = false;
    std::thread reader_;
};
