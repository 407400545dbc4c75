// SPDX-License-Identifier: MIT
// Checking a checksum list, without a window: the list is read, as it comes, on a thread of its
// own, each name resolved, the files digested in a batch (FileBatch) on the workers, and one
// outcome given for each entry and each improper line, in the list's order (ReorderBuffer), each
// as soon as those before it are there: a list still coming down a pipe never holds back what is
// done. The command (--check) prints the outcomes, the list window shows them; neither opens a
// file itself.
//
// What waits to be taken is bounded by bytes, not by entries: when the outcomes not yet taken
// (and those held back behind a slow earlier file) pass the bound, no further line is read
// until the front end takes some, so a list of a million long names behind one large file costs
// a few megabytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <optional>
#include <string>
#include <vector>

#include "algorithms/digest_algorithm.h"
#include "engine/md5.h"
#include "jobs/leavable_thread.h"

struct ListOutcome {
    enum class Kind {
        Listed,       // announced before any digest (ListCheckSettings::announce): name and size
        AllListed,    // after the last Listed: the list is read, the digests begin
        Ok,
        WrongDigest,
        Missing,      // nothing at the name: the system's reason
        Unreadable,   // cannot be opened or read (a folder, a FIFO, no permission...): the system's reason
        Changed,      // its size at the end is not what was read
        Improper,     // a line of no form (line, and the line itself in `name`)
        // The two that end the stream, after every outcome before them:
        ListUnreadable,  // the list cannot be opened or read: the system's reason
        ListNotAFile,    // the list is a folder or a special file, and only a regular file may be one
        Failed,          // anything unexpected (out of memory, a thread that could not start): reason
    };
    Kind kind = Kind::Failed;
    std::size_t entry = 0;     // the entry's number in the list, from 0 (Listed and the files' outcomes)
    std::uint64_t line = 0;    // the line's number in the list, from 1
    std::string name;          // the file's name as the list holds it (bytes, unescaped); Improper:
                               // the line as it stands, without its line end ("\n": too long to keep)
    std::string reason;        // the system's words
    std::uint64_t size = 0;    // Listed: the file's size as the list is read (0 when it cannot be had)
    Digest expected;           // the digest the list gives (Listed and the files' outcomes)
    // The entry's algorithm; Improper: the one a warning about the line names, and whether the
    // line is 128 digits that nothing says are SHA-512's or BLAKE2b's.
    DigestKind algorithm;
    bool ambiguous = false;
};

struct ListCheckSettings {
    enum class Source {
        StandardInput,       // read to its end
        NamedOnCommandLine,  // any kind of file, read like standard input (a FIFO, /dev/fd/N)
        RegularFileOnly,     // a FIFO, a device or a folder is refused before any read
    };
    Source source = Source::RegularFileOnly;
    std::string listName;    // bytes; for the program's own NAME.MD5, the algorithm a name says, the diagnostics
    // cksum -a: every line is of this algorithm, read as cksum reads it. Without it a tag names a
    // line's algorithm, and the list's name (SHA256SUMS, NAME.sha256) or the digest's length an
    // untagged one's.
    std::optional<DigestAlgorithm> algorithm;
    std::string folder;      // names are taken from here ("": the current folder)
    // An entry named "-" is standard input, read where it stands in the list, as md5sum has it
    // (the command; the window takes it as the file "-").
    bool dashIsStandardInput = false;
    // Every entry first, as Listed with its size, then the digests (a regular file is read twice).
    bool announce = false;
    std::size_t waitingBytes = std::size_t{4} << 20;  // see the header's comment
    unsigned threads = 0;    // for the FileBatch; 0: one for each core
    // When set, the list's bytes come from here instead (0 at the end; it may throw, and it may
    // block, as a pipe does); `source` and `listName` still say what the list is.
    std::function<std::size_t(char* buffer, std::size_t size)> reader;
    // When set, called on any of the check's threads when outcomes become ready to take, the
    // stream ends, or the bytes done pass a thousandth of those listed: a front end that does not
    // wait in Take hears of it. It must be quick and must not block (a window posts an event).
    std::function<void()> changed;
};

class ListCheck {
public:
    // Starts the check on its own thread.
    explicit ListCheck(ListCheckSettings settings);
    // Abandon.
    ~ListCheck();
    ListCheck(const ListCheck&) = delete;
    ListCheck& operator=(const ListCheck&) = delete;

    // Appends the outcomes that are ready, in the list's order, waiting for the first (up to
    // `wait`). False once the last outcome has been taken: the check has ended (or stopped).
    bool Take(std::vector<ListOutcome>& outcomes);
    bool Take(std::vector<ListOutcome>& outcomes, std::chrono::milliseconds wait);
    // No file is started after this and the files under way end without an outcome; the stream
    // ends soon after (at once unless a read of the list or of a file is blocked).
    void Stop();
    // Stop, and a wait for the check's threads only until each has ended or sits in a read or
    // an open that may never return (a hung mount, a FIFO without a writer): left there, it
    // ends on its own when the call returns, holding nothing of the caller's.
    void Abandon();
    // The bytes digested so far, for a progress bar.
    std::uint64_t BytesDone() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::stop_source stop_;
    LeavableThread thread_;
};
