// SPDX-License-Identifier: MIT
// Many files digested at once, as a checksum list needs them: each lane of the multi-buffer
// kernel digests a file of its own, fed pieces by a reader, on every core. Memory stays at a few
// pieces a lane, whatever the files' sizes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "digest/md5.h"

struct FileBatchResult {
    enum class Outcome {
        Digest,
        CannotOpen,  // also a name that is no regular file (missing, a folder, a FIFO...)
        CannotRead,
        Changed,     // its size at the end is not what was read
    };
    Outcome outcome = Outcome::Digest;
    MD5Digest digest{};
    std::string reason;  // the system's words for CannotOpen and CannotRead
    bool missing = false;  // CannotOpen because nothing is at the name (or a folder on its path is not one)
};

struct FileBatch {
    enum class Next { File, NotYet, NoMore };
    // The next file to digest: its number (any, to know it by) and its path. Called under a lock;
    // NotYet holds the batch back until a file ends, NoMore ends it.
    std::function<Next(std::size_t& id, std::u16string& path)> next;
    // Each file's result as it ends, in any order; called under the same lock.
    std::function<void(std::size_t id, const FileBatchResult& result)> done;
    // Bytes digested so far, added to as the digest goes; may be null.
    std::atomic<std::uint64_t>* bytesDone = nullptr;
    // Set to stop: the files under way end as they are, without a result.
    const std::atomic<bool>* stop = nullptr;
};

// Digests every file the batch hands out, on `threads` threads (0: one for each core).
void DigestFileBatch(const FileBatch& batch, unsigned threads = 0);
