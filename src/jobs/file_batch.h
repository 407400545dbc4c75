// SPDX-License-Identifier: MIT
// Many files digested at once, as a checksum list needs them: each lane of the multi-buffer
// kernel digests a file of its own, fed pieces by a reader, on every core. Memory stays at a few
// pieces a lane, whatever the files' sizes. The files come as the caller has them (a list still
// coming down a pipe, a walk still going on); a worker with nothing to digest sleeps until a
// file, a stop or the end comes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"
#include "jobs/bytes_count.h"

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
    std::size_t id = 0;  // the number the file was added with
    Outcome outcome = Outcome::Digest;
    Digest digest;  // of the algorithm the file was added with
    std::string reason;  // the system's words for CannotOpen and CannotRead
    bool missing = false;  // CannotOpen because nothing is at the name (or a folder on its path is not one)
};

struct FileBatchFile {
    std::size_t id = 0;  // any number, to know its result by
    std::u16string path;
    // MD5 goes into the lanes of the multi-buffer kernel; a file of another algorithm is digested
    // alone, through its Hasher, beside them.
    DigestKind kind;
    // When set, opens the file in place of an open of `path` (a walk opens each file relative to
    // its folder). Called on a worker, in a call that may not return (a hung mount); the worker
    // holds this function from the queue on, so a worker left behind there still has what it
    // reaches. Throws as the open does.
    std::function<std::unique_ptr<platform::ReadOnlyRegularFile>()> open;
};

class FileBatch {
public:
    // The results of files that ended, a few at a time, in any order, on a worker's thread; the
    // calls never overlap. An exception thrown here stops the batch, and Finish throws it again.
    using Done = std::function<void(std::span<const FileBatchResult> results)>;

    // Starts `threads` workers (0: one for each processor the process may run on, or as many as
    // the environment variable ZORV_MD5_WORKERS says, for benchmarks). After `stop` the files
    // under way end as they are, without a result, and no open or read starts. `bytesDone`, when
    // given, is added to as the digests go. Up to `waiting` files wait for a worker before Add
    // waits (0: enough that no worker runs dry; fewer where each keeps something open).
    explicit FileBatch(Done done, std::stop_token stop = {}, BytesCount* bytesDone = nullptr,
                       unsigned threads = 0, std::size_t waiting = 0);
    // Finish, holding back what it would throw.
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Hands the files on to the workers (moved from `files`, which is left empty), waiting while
    // enough wait for a worker already. False after a stop: the files not handed on have no
    // result.
    bool Add(std::vector<FileBatchFile>& files);
    bool Add(std::size_t id, std::u16string path);
    // The files added that no worker has taken yet, as a look without the lock sees it: for a
    // producer to hand files on at once while the workers have few, and in lumps once they have
    // enough.
    std::size_t Waiting() const;

    // No more files: returns once every file added has its result. After a stop, only until each
    // worker has ended or sits in a call that may never return (an open or read on a hung
    // mount): that worker is left behind, ends when its call does, and touches nothing of `done`
    // or `bytesDone` from then on, so the caller may free them at once. Every file added gets a
    // result, one the batch did not expect (no memory) too; throws what `done` threw. With
    // ZORV_MD5_BATCH_REPORT=1 in the environment, says on standard error what each kernel
    // digested (for the benchmark to name them).
    void Finish();

    struct Shared;

private:
    void StartWorkers(unsigned threads);

    std::shared_ptr<Shared> shared_;
    struct Workers;
    std::unique_ptr<Workers> workers_;
    bool finished_ = false;
};
