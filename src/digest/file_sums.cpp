// SPDX-License-Identifier: MIT
#include "digest/file_sums.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "digest/checksum_list.h"
#include "digest/file_batch.h"
#include "digest/stream_read.h"
#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"

namespace {

using platform::FileKind;

// A null flag means the work cannot be stopped. Relaxed order is enough, since the flag is only
// polled and no other data is read on the strength of it.
bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// An empty folder adds no slash and a trailing one is not doubled: "" and "a" give "a", "dir/" and
// "a" give "dir/a", "/" and "etc" give "/etc".
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Turns names into items in the order they are given. Named() is called once for each name and
// goes down through Folder(), which appends to the same items_; Items() moves the list out, so it
// comes last.
class Walk {
public:
    Walk(const std::string& base, bool walk, const std::atomic<bool>* stop, bool readStreams)
        : base_(base), walk_(walk), stop_(stop), readStreams_(readStreams) {}

    void Named(const std::string& name) {
        // Tested before the path is looked up, so with readStreams_ a file called "-" can only be
        // reached by another spelling, such as "./-".
        if (name == "-" && readStreams_) {
            items_.push_back({SumItem::Kind::Stream, name, 0, {}});
            return;
        }
        const platform::FolderEntry entry = platform::DescribePath(Path(name));
        // The target is used here, not the entry's own kind, so a link to a folder given by name
        // is walked, unlike one met inside a walk.
        switch (entry.target) {
            case FileKind::Folder:
                if (walk_) {
                    Folder(name);
                } else {
                    // The reason is stored now because no open is tried for this item; Segment
                    // later passes it to Failed() as it stands.
                    items_.push_back({SumItem::Kind::Folder, name, 0, std::strerror(EISDIR)});
                }
                break;
            case FileKind::Special:
                items_.push_back({readStreams_ ? SumItem::Kind::Stream : SumItem::Kind::Skipped, name, 0, {}});
                break;
            default:  // a file, or a name whose open will say what is wrong with it
                items_.push_back({SumItem::Kind::File, name, entry.size, {}});
                break;
        }
    }

    std::vector<SumItem> Items() { return std::move(items_); }

private:
    // "" is the base folder itself.
    std::u16string Path(const std::string& name) const {
        return platform::DecodeFileName(name.empty() ? base_ : FilePath(base_, name));
    }

    void Folder(const std::string& name) {
        // Looked at once for each folder: after a stop the folder being gone through still adds
        // its remaining files, but no further folder is listed.
        if (Stopped(stop_)) return;
        std::vector<std::pair<std::string, platform::FolderEntry>> entries;
        try {
            // An empty name is listed as "." under the base, while Joined() still gets the empty
            // name, so the entries come out as "a" and not "./a".
            for (platform::FolderEntry& entry : platform::FolderEntries(Path(name.empty() ? "." : name))) {
                entries.emplace_back(platform::EncodeFileName(entry.name), std::move(entry));
            }
        } catch (const platform::EFileError& error) {
            // All entries are gathered before the first is used, so a listing that fails partway
            // gives this one item and none of the folder's files.
            items_.push_back({SumItem::Kind::Unlistable, name, 0, error.reason()});
            return;
        }
        // Sorts names within one folder, not whole paths: folder "a" comes before file "a.txt", so
        // "a/x" is listed before "a.txt", although as whole paths '.' sorts before '/'.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [entryName, entry] : entries) {
            std::string path = Joined(name, entryName);
            // The entry's own kind is tested first, so only real folders are entered; a target
            // that is a folder in the next test can then only be reached through a link.
            if (entry.kind == FileKind::Folder) {
                Folder(path);
            } else if (entry.target == FileKind::Folder) {
                continue;  // a link to a folder: never followed
            } else if (entry.target == FileKind::Special) {
                items_.push_back({SumItem::Kind::Skipped, std::move(path), 0, {}});
            } else {
                items_.push_back({SumItem::Kind::File, std::move(path), entry.size, {}});
            }
        }
    }

    const std::string& base_;
    const bool walk_;
    const std::atomic<bool>* stop_;
    const bool readStreams_;
    std::vector<SumItem> items_;
};

// Standard input or a FIFO, read as it comes on this thread: its end cannot be known beforehand.
std::optional<MD5Digest> StreamDigest(const std::string& path, std::string& reason, std::atomic<std::uint64_t>* bytesDone,
                                      const std::atomic<bool>* stop) {
    std::FILE* stream = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    MD5Context context;
    MD5Init(context);
    // Kept off the stack and reused by later calls on the same thread. A piece is at most 65536
    // bytes, so the cast of count to 32 bits below loses nothing.
    static thread_local char buffer[64 * 1024];
    std::size_t count = 0;
    // A count of 0 means either the end or an error; ferror() tells them apart after the loop. A
    // stop also leaves the loop, and the digest then covers only the bytes read so far, so the
    // caller has to look at the flag before using it.
    while (!Stopped(stop) && (count = ReadStreamPiece(stream, buffer, sizeof buffer)) != 0) {
        MD5Update(context, reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::int32_t>(count));
        if (bytesDone) bytesDone->fetch_add(count, std::memory_order_relaxed);
    }
    const bool failed = std::ferror(stream) != 0;
    // Saved before the stream is closed or cleared, as fclose() may change errno.
    const int error = errno;
    if (stream == stdin) {
        // Standard input stays open for the process, so its end and error marks are cleared
        // instead.
        std::clearerr(stdin);
    } else {
        std::fclose(stream);
    }
    if (failed) {
        reason = std::strerror(error);
        return std::nullopt;
    }
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}

// The files of items [first, last) digested in a batch, each told in order as those before it are.
class Segment {
public:
    Segment(const std::vector<SumItem>& items, std::size_t first, std::size_t last, const std::string& base, SumSink& sink)
        : items_(items), first_(first), last_(last), base_(base), sink_(sink), results_(last - first),
          nextToHand_(first), nextToTell_(first) {}

    void Run(std::atomic<std::uint64_t>* bytesDone, const std::atomic<bool>* stop) {
        FileBatch batch;
        batch.next = [this](std::size_t& id, std::u16string& path) {
            while (nextToHand_ < last_ && items_[nextToHand_].kind != SumItem::Kind::File) ++nextToHand_;
            if (nextToHand_ == last_) return FileBatch::Next::NoMore;
            // The id is the index in the whole item list; results_ starts at first_, so with
            // first_ 3, item 5 has its result in slot 2.
            id = nextToHand_++;
            path = platform::DecodeFileName(FilePath(base_, items_[id].name));
            return FileBatch::Next::File;
        };
        batch.done = [this](std::size_t id, const FileBatchResult& result) {
            results_[id - first_] = result;
            TellReady();
        };
        batch.bytesDone = bytesDone;
        batch.stop = stop;
        // Tells the items ahead of the first file. In a segment without files, done is not called
        // and this is the only telling.
        TellReady();
        DigestFileBatch(batch);
    }

private:
    void TellReady() {
        // Told() follows once for the whole run of items, and not at all when the next in order is
        // still unfinished.
        const std::size_t first = nextToTell_;
        TellInOrder();
        if (nextToTell_ != first) sink_.Told();
    }

    void TellInOrder() {
        for (; nextToTell_ < last_; ++nextToTell_) {
            const SumItem& item = items_[nextToTell_];
            std::optional<FileBatchResult>& result = results_[nextToTell_ - first_];
            switch (item.kind) {
                case SumItem::Kind::File:
                    // Waits at the first file without a result; a later call resumes here. If
                    // files 0, 1 and 2 end in the order 2, 0, 1, the calls tell nothing, then 0,
                    // then 1 and 2.
                    if (!result) return;
                    if (result->outcome == FileBatchResult::Outcome::Digest) {
                        sink_.Digested(item, result->digest);
                    } else if (result->outcome == FileBatchResult::Outcome::Changed) {
                        sink_.Changed(item);
                    } else {
                        sink_.Failed(item, result->reason);
                    }
                    // Lets go of the reason's text once told, so only results waiting for an
                    // earlier file keep theirs.
                    result.reset();
                    break;
                case SumItem::Kind::Skipped: sink_.Skipped(item); break;
                // A folder or an unlistable one, with the reason found during the walk. Streams do
                // not get here, as DigestSumItems() ends each segment before one.
                default: sink_.Failed(item, item.reason); break;
            }
        }
    }

    const std::vector<SumItem>& items_;
    const std::size_t first_, last_;
    const std::string& base_;
    SumSink& sink_;
    std::vector<std::optional<FileBatchResult>> results_;
    std::size_t nextToHand_;
    std::size_t nextToTell_;
};

}  // namespace

std::vector<SumItem> SumItems(const std::vector<std::string>& names, const std::string& base, bool walk,
                              const std::atomic<bool>* stop, bool readStreams) {
    Walk walker(base, walk, stop, readStreams);
    for (const std::string& name : names) {
        // A stop leaves a shortened list that looks like a complete one; the caller tells by the
        // flag.
        if (Stopped(stop)) break;
        walker.Named(name);
    }
    return walker.Items();
}

bool DigestSumItems(const std::vector<SumItem>& items, const std::string& base, SumSink& sink,
                    std::atomic<std::uint64_t>* bytesDone, const std::atomic<bool>* stop) {
    // Cuts the list at its streams: File, File, Stream, File runs as segment [0, 2), the stream at
    // 2, then segment [3, 4). Each part returns before the next starts, which keeps the order
    // across them.
    for (std::size_t first = 0; first < items.size() && !Stopped(stop);) {
        if (items[first].kind == SumItem::Kind::Stream) {
            std::string reason;
            if (const auto digest = StreamDigest(FilePath(base, items[first].name), reason, bytesDone, stop)) {
                if (!Stopped(stop)) sink.Digested(items[first], *digest);
            } else {
                sink.Failed(items[first], reason);
            }
            sink.Told();
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last < items.size() && items[last].kind != SumItem::Kind::Stream) ++last;
        Segment(items, first, last, base, sink).Run(bytesDone, stop);
        first = last;
    }
    // Reads the flag afresh, so a stop set after the last item was told also gives false.
    return !Stopped(stop);
}
