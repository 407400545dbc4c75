// SPDX-License-Identifier: MIT
// Making a checksum list: the files that the names given stand for (folders walked when asked),
// and their digests told in that order, many files digested at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "digest/md5.h"

struct SumItem {
    enum class Kind {
        File,        // a regular file, a link to one, or a name whose open will tell what is wrong
        Stream,      // standard input ("-"), or a FIFO or device named by the user: read as it comes
        Folder,      // a folder named without walking: told as an error
        Skipped,     // a FIFO, socket or device met in a walk: left out with a warning
        Unlistable,  // a folder whose entries cannot be read; `reason` says why
    };
    Kind kind = Kind::File;
    std::string name;  // as the list shows it: the name given, and in a walk joined with the entries'
    std::uint64_t size = 0;
    std::string reason;
};

// The items that `names` (bytes, relative to `base`, or to the current folder when `base` is
// empty) stand for. With `walk`, a folder gives every file under it: each folder's entries in the
// byte order of their names, a subfolder's files at its place in that order. Links to folders are
// not followed (so a loop cannot hang the walk); links to files are, as md5sum follows them. A
// folder named itself (or through a link) is walked. Stops early when `stop` is set. With
// `readStreams`, "-" is standard input and a FIFO or device named is read as it comes, as md5sum
// reads them; without it (a click in a file manager must not hang) "-" is a file's name and a
// FIFO or device named is skipped.
std::vector<SumItem> SumItems(const std::vector<std::string>& names, const std::string& base, bool walk,
                              const std::stop_token& stop = {}, bool readStreams = true);

// Hears each item's outcome, in the items' order, on the thread that runs DigestSumItems.
class SumSink {
public:
    virtual ~SumSink() = default;
    virtual void Digested(const SumItem& item, const MD5Digest& digest) = 0;
    // A file that cannot be opened or read (with the system's reason), a folder, an unlistable one.
    virtual void Failed(const SumItem& item, const std::string& reason) = 0;
    // A file whose size at the end is not what was read: it changed meanwhile.
    virtual void Changed(const SumItem& item) = 0;
    virtual void Skipped(const SumItem& item) = 0;
    // After each run of items told together: what was told may leave a buffer now.
    virtual void Told() {}
};

// Digests the items (their names taken from `base` as above) and tells the sink of each in order,
// as soon as those before it are told. Bytes digested are added to `bytesDone` as the digests go.
// Returns false when `stop` ended it early.
bool DigestSumItems(const std::vector<SumItem>& items, const std::string& base, SumSink& sink,
                    std::atomic<std::uint64_t>* bytesDone = nullptr, const std::stop_token& stop = {});
