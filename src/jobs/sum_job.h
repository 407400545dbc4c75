// SPDX-License-Identifier: MIT
// Making a checksum list, without a window: the names given walked (TreeWalk) as the files are
// digested in a batch (FileBatch) on every core, and one outcome given for each file in the
// walk's order (ReorderBuffer), all on threads of its own. The command (--sum) prints the outcomes, the
// make-list window shows them and writes the list; neither opens a file itself.
//
// The walk goes on only as far ahead of what the front end has taken as a few megabytes of
// outcomes (and a few hundred files waiting for a worker): memory stays bounded by the folders
// the walk is in and the files in flight, whatever the tree's size, and the first outcome comes
// while the walk goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"
#include "jobs/leavable_thread.h"

struct SumOutcome {
    enum class Kind {
        Digest,
        Unreadable,  // a file that cannot be opened or read, a folder, one that cannot be listed: reason
        Changed,     // its size at the end is not what was read
        Skipped,     // a FIFO, socket or device met in a walk: left out with a warning
        Failed,      // ends the stream, after every outcome before it: anything unexpected (no memory)
    };
    Kind kind = Kind::Failed;
    std::string name;  // as the list shows it (bytes)
    Digest digest;     // of the job's algorithm
    std::string reason;  // the system's words
};

struct SumJobSettings {
    DigestKind kind;                 // the digest made of each file
    std::vector<std::string> names;  // bytes, taken from `folder`; see TreeWalkSettings
    std::string folder;              // "": the current folder
    bool walk = false;
    bool readStreams = true;
    std::vector<std::string> leaveOut;  // names never listed (the lists the window makes)
    std::size_t waitingBytes = std::size_t{4} << 20;  // see the header's comment
    unsigned threads = 0;            // for the FileBatch; 0: one for each core
    // For tests: called on the walk's thread between looking at an entry and opening it.
    std::function<void(const std::string& name)> betweenLookAndOpen;
    // When set, called on any of the job's threads when outcomes become ready to take, the stream
    // ends, or the bytes done pass a thousandth of those found: a front end that does not wait in
    // Take hears of it. It must be quick and must not block (a window posts an event).
    std::function<void()> changed;
};

class SumJob {
public:
    // Starts the job on its own threads.
    explicit SumJob(SumJobSettings settings);
    // Abandon.
    ~SumJob();
    SumJob(const SumJob&) = delete;
    SumJob& operator=(const SumJob&) = delete;

    // Appends the outcomes that are ready, in the walk's order, waiting up to `wait` for the
    // first. False once the last outcome has been taken: the job has ended (or stopped).
    bool Take(std::vector<SumOutcome>& outcomes, std::chrono::milliseconds wait);
    // No file is started after this and the files under way end without an outcome; the stream
    // ends soon after (at once unless a read of a folder or a file is blocked).
    void Stop();
    // Stop, and a wait for the job's threads only until each has ended or sits in a read or an
    // open that may never return (a hung mount): left there, it ends on its own when the call
    // returns, holding nothing of the caller's.
    void Abandon();

    struct Progress {
        std::uint64_t bytesDone = 0;   // digested so far
        std::uint64_t bytesFound = 0;  // the sizes of the files the walk has found so far
        bool walked = false;           // the walk has ended: bytesFound is the whole
        std::string current;           // the file most lately begun
    };
    Progress Now() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::stop_source stop_;
    LeavableThread thread_;
};
