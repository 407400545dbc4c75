// SPDX-License-Identifier: MIT
// Many files digested at once, as a checksum list needs them: each lane of the multi-buffer
// kernel digests an MD5 file of its own, fed pieces by a reader, on every core; a file of
// another algorithm is digested alone, through its Hasher, beside them. Memory stays at a few
// pieces a lane, whatever the files' sizes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "digest/algorithms/digest_algorithm.h"

namespace platform {
class ReadOnlyRegularFile;
}

struct FileBatchResult {
    enum class Outcome {
        Digest,
        CannotOpen,  // also a name that is no regular file (missing, a folder, a FIFO...)
        CannotRead,
        Changed,     // its size at the end is not what was read
    };
    Outcome outcome = Outcome::Digest;
    Digest digest;  // of the algorithm the file was handed out with
    std::string reason;  // the system's words for CannotOpen and CannotRead
    bool missing = false;  // CannotOpen because nothing is at the name (or a folder on its path is not one)
};

struct FileBatch {
    enum class Next { File, NotYet, NoMore };
    // The next file to digest: its number (any, to know it by) and its path. Called under a lock;
    // NotYet holds the batch back until a file ends, NoMore ends it.
    std::function<Next(std::size_t& id, std::u16string& path)> next;
    // When set, opens the file `next` handed out (its number and path) in place of an open of the
    // path: a walk opens each file relative to its folder. Called on a worker, outside the lock,
    // in a call that may not return (a hung mount); a worker left behind there holds its own copy
    // of this function, so what it reaches must be owned by that copy. Throws as the open does.
    std::function<std::unique_ptr<platform::ReadOnlyRegularFile>(std::size_t id, const std::u16string& path)> open;
    // The algorithm of the file `next` just handed out; MD5 for every file where unset. Called
    // under the same lock.
    std::function<DigestKind(std::size_t id)> kindOf;
    // Each file's result as it ends, in any order; called under the same lock.
    std::function<void(std::size_t id, const FileBatchResult& result)> done;
    // Bytes digested so far, added to as the digest goes; may be null.
    std::atomic<std::uint64_t>* bytesDone = nullptr;
    // Set to stop: the files under way end as they are, without a result, and no open or read
    // starts after it.
    const std::atomic<bool>* stop = nullptr;
};

// Digests every file the batch hands out, on `threads` threads (0: one for each processor the
// process may run on), and returns when every file handed out has its result. Every file gets
// one, a failure the batch did not expect (no memory) too; an exception thrown by `next` or
// `done` stops the batch and is thrown again here. After a stop it returns within about 10 ms,
// even while a worker waits in a read that does not return (a hung mount): that worker is left
// behind, ends when its read does, and touches nothing of `batch` or of what its callbacks
// reach, so the caller may free them, or end the program, at once.
void DigestFileBatch(const FileBatch& batch, unsigned threads = 0);
