// SPDX-License-Identifier: MIT
#include "digest/file_batch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "digest/algorithms/hasher.h"
#include "digest/failure_reason.h"
#include "digest/md5.h"
#include "digest/md5_constants.h"
#include "digest/md5_kernels.h"
#include "digest/md5_lanes.h"
#include "platform/os/files.h"
#include "platform/os/process_limits.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;  // what a lane holds of its file
constexpr std::size_t kRefillBelow = 16 * 1024;
// How often the caller, waiting for its workers, looks at its stop request. The workers look
// before every open and every read.
constexpr auto kStopPoll = std::chrono::milliseconds(10);

// The results, each made in one place.

FileBatchResult Digested(const Digest& digest) {
    FileBatchResult result;
    result.digest = digest;
    return result;
}

FileBatchResult OpenFailed(std::string reason, bool missing = false) {
    return {FileBatchResult::Outcome::CannotOpen, {}, std::move(reason), missing};
}

FileBatchResult ReadFailed(std::string reason) {
    return {FileBatchResult::Outcome::CannotRead, {}, std::move(reason)};
}

FileBatchResult ChangedWhileRead() { return {FileBatchResult::Outcome::Changed, {}, {}}; }

// A file given up on for an exception the batch did not expect; it is told as unreadable.
FileBatchResult FailedWith(const std::exception_ptr& failure) { return ReadFailed(ReasonOf(failure)); }

// Thrown in a worker whose caller has left it behind: it unwinds, touching nothing of the caller's.
struct Abandoned {};
// Thrown in a worker when the caller's `next` or `done` threw; the caller gets it back.
struct CallerFailed {};

// Where a worker is, as the caller waiting for it sees it.
enum Phase : int {
    kAttached,   // it may use the caller's batch: the caller waits for it
    kBlocking,   // inside an open, read or close, which may not return (a hung mount)
    kAbandoned,  // left behind in such a call by a caller that stopped and went
    kEnded,
};

struct Lane {
    std::size_t id = 0;
    std::unique_ptr<platform::ReadOnlyRegularFile> file;
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kPieceSize]};
    std::size_t start = 0;  // the bytes not yet digested are [start, end)
    std::size_t end = 0;
    bool atEnd = false;
    std::uint64_t digested = 0;
    std::uint64_t size = 0;  // as the file stated it when opened; 0 where that says nothing
    std::uint32_t state[4] = {};
    std::optional<Hasher> hasher;  // a file of another algorithm than MD5: digested through it

    std::uint64_t Remaining() const { return size > digested ? size - digested : 0; }
};

// What the workers and their caller share. Owned by all of them, so that a worker left behind
// in a read that never returns still has it; such a worker touches nothing else (`batch` and
// what it points to belong to the caller, and are used only by attached workers).
struct Shared {
    const FileBatch* batch = nullptr;
    md5::LaneSpeeds speeds;
    std::size_t lanesPerWorker = 1;
    std::unique_ptr<std::atomic<int>[]> phases;  // one for each worker

    std::atomic<bool> stopping{false};
    std::mutex lock;  // over the rest, and the calls of `batch.next` and `batch.done`
    std::condition_variable changed;  // a file ended, a lane was handed over, a worker ended
    std::condition_variable ended;    // a worker ended: for the caller, woken no more often
    std::size_t running = 0;          // workers not ended
    std::size_t filesUnderWay = 0;    // handed out and without a result yet
    std::size_t waiting = 0;          // workers without a file, waiting for one handed over
    bool exhausted = false;           // `next` said NoMore
    std::vector<std::unique_ptr<Lane>> handedOver;  // files under way for a waiting worker to take
    std::exception_ptr callerFailure;  // thrown by `next` or `done`: thrown again to the caller
    std::exception_ptr workerFailure;  // what ended a worker that had no file to tell it with
    std::uint64_t bytesByWidth[md5::kMaxLanes + 1] = {};  // what each kernel digested, for the report
};

class Worker {
public:
    Worker(std::shared_ptr<Shared> shared, std::size_t index, std::stop_token token)
        : shared_(std::move(shared)), index_(index), token_(std::move(token)) {}

    // Every exception ends here: one the batch did not expect becomes the result of the files
    // under way, one of the caller's callbacks goes back to the caller.
    void Run() {
        try {
            Prepare();
            while (Round()) {
            }
        } catch (const Abandoned&) {
            return;  // the caller has gone: its batch may no longer exist
        } catch (const CallerFailed&) {
        } catch (...) {
            const std::lock_guard guard(shared_->lock);
            shared_->workerFailure = std::current_exception();
        }
        End();
    }

private:
    void Prepare() {
        lanes_.resize(shared_->lanesPerWorker);
        for (auto& lane : lanes_) lane = std::make_unique<Lane>();
        idle_.reset(new std::uint8_t[kPieceSize]());
        for (const int width : {4, 8, 16}) kernels_[width] = md5::LaneKernelOfWidth(width).kernel;
        // Its own copy of the caller's opener: the caller may free its batch while this worker is
        // left behind inside an open.
        open_ = shared_->batch->open;
        // The kernel for each number of files under way, chosen once.
        widthFor_.resize(lanes_.size() + 1, 1);
        for (std::size_t files = 1; files < widthFor_.size(); ++files) {
            widthFor_[files] = md5::ChooseLaneWidth(shared_->speeds, files);
        }
    }

    // One round: take files, read, digest. False when the batch is over for this worker.
    bool Round() {
        try {
            if (Stopped()) return false;
            TakeFiles();
            if (busy_ == 0) return WaitForWork();
            HandOver();
            if (!TopUp()) return !Stopped();  // some files ended: their lanes take new ones first
            Digest();
        } catch (const Abandoned&) {
            throw;
        } catch (const CallerFailed&) {
            throw;
        } catch (...) {
            // Told with the files under way; the worker goes on with the next ones.
            if (busy_ == 0) throw;
            const std::exception_ptr failure = std::current_exception();
            while (busy_ > 0) Leave(busy_ - 1, FailedWith(failure));
        }
        return true;
    }

    std::atomic<int>& MyPhase() { return shared_->phases[index_]; }

    // A call that may block for good, such as a read on a hung mount: the caller may leave this
    // worker behind meanwhile; then it unwinds when the call returns.
    template <class Call>
    void Blocking(Call&& call) {
        MyPhase().store(kBlocking, std::memory_order_release);
        try {
            call();
        } catch (...) {
            Reattach();
            throw;
        }
        Reattach();
    }

    void Reattach() {
        int expected = kBlocking;
        if (!MyPhase().compare_exchange_strong(expected, kAttached, std::memory_order_acq_rel)) throw Abandoned{};
    }

    bool Stopped() {
        if (shared_->stopping.load(std::memory_order_relaxed)) return true;
        const std::atomic<bool>* stop = shared_->batch->stop;
        if (token_.stop_requested() || (stop != nullptr && stop->load(std::memory_order_relaxed))) {
            shared_->stopping = true;
            return true;
        }
        return false;
    }

    // Fills the free lanes: first with files other workers handed over, then with the next files
    // of the batch, while this worker has no more than its share of the files under way, so that
    // a few large files spread over the cores instead of filling the lanes of one.
    void TakeFiles() {
        while (busy_ < lanes_.size()) {
            std::size_t id = 0;
            std::u16string path;
            DigestKind kind;
            {
                const std::lock_guard guard(shared_->lock);
                if (!shared_->handedOver.empty()) {
                    std::swap(lanes_[busy_], shared_->handedOver.back());
                    shared_->handedOver.pop_back();
                    ++busy_;
                    continue;
                }
                if (shared_->exhausted || busy_ * shared_->running > shared_->filesUnderWay) return;
                FileBatch::Next next = FileBatch::Next::NoMore;
                try {
                    next = shared_->batch->next(id, path);
                } catch (...) {
                    FailCaller();
                }
                if (next == FileBatch::Next::NoMore) {
                    shared_->exhausted = true;
                    shared_->changed.notify_all();
                }
                if (next != FileBatch::Next::File) return;
                ++shared_->filesUnderWay;
                if (shared_->batch->kindOf) {
                    try {
                        kind = shared_->batch->kindOf(id);
                    } catch (...) {
                        FailCaller();
                    }
                }
            }
            Open(id, path, kind);
        }
    }

    // Called with the lock held.
    [[noreturn]] void FailCaller() {
        if (!shared_->callerFailure) shared_->callerFailure = std::current_exception();
        shared_->stopping = true;
        shared_->changed.notify_all();
        throw CallerFailed{};
    }

    void Open(std::size_t id, const std::u16string& path, DigestKind kind) {
        if (Stopped()) {  // handed out, but no open starts after a stop
            Forget();
            return;
        }
        Lane& lane = *lanes_[busy_];
        try {
            Blocking([&] {
                lane.file = open_ ? open_(id, path) : std::make_unique<platform::ReadOnlyRegularFile>(path);
                lane.size = lane.file->SizeIsNominal() ? 0 : static_cast<std::uint64_t>(lane.file->Size());
            });
        } catch (const platform::EFileError& error) {
            Finish(id, OpenFailed(error.reason(), error.fileMissing()));
            return;
        } catch (const Abandoned&) {
            throw;
        } catch (...) {
            Finish(id, FailedWith(std::current_exception()));
            return;
        }
        lane.id = id;
        lane.start = lane.end = 0;
        lane.atEnd = false;
        lane.digested = 0;
        std::copy(std::begin(md5::kInitialState), std::end(md5::kInitialState), lane.state);
        lane.hasher.reset();
        if (kind.algorithm != DigestAlgorithm::MD5) {
            try {
                lane.hasher.emplace(kind);
            } catch (...) {
                Blocking([&] { lane.file.reset(); });
                Finish(id, FailedWith(std::current_exception()));
                return;
            }
        }
        ++busy_;
    }

    // No file for this worker yet: the batch holds the next back, or the others still digest
    // theirs. False when the batch is over.
    bool WaitForWork() {
        std::unique_lock guard(shared_->lock);
        if (!shared_->exhausted) {  // held back until a file ends
            shared_->changed.wait_for(guard, std::chrono::milliseconds(1));
            return true;
        }
        if (!shared_->handedOver.empty()) return true;  // to take it
        if (shared_->filesUnderWay == 0) return false;
        ++shared_->waiting;
        shared_->changed.notify_all();  // a worker with files to spare may hand one over
        shared_->changed.wait_for(guard, kStopPoll);
        --shared_->waiting;
        return true;
    }

    // Once the batch has handed out its last file, a worker with several files gives the one
    // with most left to a worker that has none: each core its own file at the single-stream
    // kernel is faster than two files in one core's lanes.
    void HandOver() {
        if (busy_ < 2) return;
        if (!spare_) {
            try {
                spare_ = std::make_unique<Lane>();
            } catch (const std::bad_alloc&) {
                return;  // the files stay where they are
            }
        }
        const std::lock_guard guard(shared_->lock);
        if (!shared_->exhausted || shared_->handedOver.size() >= shared_->waiting) return;
        std::size_t most = 0;
        for (std::size_t i = 1; i < busy_; ++i) {
            if (lanes_[i]->Remaining() > lanes_[most]->Remaining()) most = i;
        }
        shared_->handedOver.push_back(std::move(lanes_[most]));
        lanes_[most] = std::move(spare_);
        --busy_;
        std::swap(lanes_[most], lanes_[busy_]);
        shared_->changed.notify_all();
    }

    // Reads more into every lane running low. False when a file ended (or failed) and left its
    // lane, or a stop came.
    bool TopUp() {
        bool allGoOn = true;
        for (std::size_t i = 0; i < busy_;) {
            Lane& lane = *lanes_[i];
            try {
                while (!lane.atEnd && lane.end - lane.start < kRefillBelow) {
                    if (Stopped()) return false;  // no read starts after a stop
                    std::memmove(lane.bytes.get(), lane.bytes.get() + lane.start, lane.end - lane.start);
                    lane.end -= lane.start;
                    lane.start = 0;
                    std::size_t count = 0;
                    Blocking([&] { count = lane.file->Read(lane.bytes.get() + lane.end, kPieceSize - lane.end); });
                    lane.end += count;
                    lane.atEnd = count == 0;
                }
            } catch (const platform::EFileError& error) {
                Leave(i, ReadFailed(error.reason()));
                allGoOn = false;
                continue;
            }
            if (lane.atEnd && lane.end - lane.start < 64) {
                Leave(i, Final(i));
                allGoOn = false;
                continue;
            }
            ++i;
        }
        return allGoOn;
    }

    // What the busy lanes hold: the other algorithms' through their hashers, one file after the
    // other; MD5's whole blocks on the kernel that digests most for that many files: the single
    // stream, file after file, while too few are under way to fill the lanes.
    void Digest() {
        std::uint64_t digested = 0;
        md5Lanes_.clear();
        for (std::size_t i = 0; i < busy_; ++i) {
            Lane& lane = *lanes_[i];
            if (!lane.hasher) {
                md5Lanes_.push_back(&lane);
                continue;
            }
            const std::size_t count = lane.end - lane.start;
            lane.hasher->Update({lane.bytes.get() + lane.start, count});
            lane.start = lane.end;
            lane.digested += count;
            digested += count;
        }
        const std::size_t md5Busy = md5Lanes_.size();
        const int width = widthFor_[md5Busy];
        if (width == 1) {
            for (std::size_t i = 0; i < md5Busy; ++i) {
                Lane& lane = *md5Lanes_[i];
                const std::size_t blocks = (lane.end - lane.start) / 64;
                md5::CompressBlocks(lane.state, lane.bytes.get() + lane.start, blocks);
                Advance(lane, blocks);
                digested += blocks * 64;
            }
            bytesByWidth_[1] += digested;
        } else {
            const auto lanes = static_cast<std::size_t>(width);
            for (std::size_t first = 0; first < md5Busy; first += lanes) {
                const std::size_t count = std::min(lanes, md5Busy - first);
                std::size_t blocks = SIZE_MAX;
                for (std::size_t i = first; i < first + count; ++i) {
                    blocks = std::min(blocks, (md5Lanes_[i]->end - md5Lanes_[i]->start) / 64);
                }
                md5::LaneStates states{};
                const std::uint8_t* from[md5::kMaxLanes];
                for (std::size_t k = 0; k < lanes; ++k) {
                    from[k] = idle_.get();
                    if (k >= count) continue;
                    const Lane& lane = *md5Lanes_[first + k];
                    from[k] = lane.bytes.get() + lane.start;
                    for (int w = 0; w < 4; ++w) states.words[w][k] = lane.state[w];
                }
                kernels_[width](states, from, blocks);
                for (std::size_t k = 0; k < count; ++k) {
                    Lane& lane = *md5Lanes_[first + k];
                    for (int w = 0; w < 4; ++w) lane.state[w] = states.words[w][k];
                    Advance(lane, blocks);
                }
                digested += blocks * 64 * count;
            }
            bytesByWidth_[width] += digested;
        }
        if (shared_->batch->bytesDone) shared_->batch->bytesDone->fetch_add(digested, std::memory_order_relaxed);
    }

    static void Advance(Lane& lane, std::size_t blocks) {
        lane.start += blocks * 64;
        lane.digested += blocks * 64;
    }

    // The result of lane i's file, whose last bytes (fewer than a block) wait in the lane.
    FileBatchResult Final(std::size_t i) {
        Lane& lane = *lanes_[i];
        if (lane.hasher) {
            const std::size_t rest = lane.end - lane.start;
            lane.hasher->Update({lane.bytes.get() + lane.start, rest});
            lane.digested += rest;
            if (shared_->batch->bytesDone) shared_->batch->bytesDone->fetch_add(rest, std::memory_order_relaxed);
            if (ChangedWhileDigested(lane)) return ChangedWhileRead();
            return Digested(lane.hasher->Final());
        }
        MD5Context context;
        MD5Resume(context, lane.state, lane.digested / 64);  // the lanes take whole blocks only
        const std::size_t rest = lane.end - lane.start;
        MD5Update(context, std::as_bytes(std::span(lane.bytes.get() + lane.start, rest)));
        lane.digested += rest;
        if (shared_->batch->bytesDone) shared_->batch->bytesDone->fetch_add(rest, std::memory_order_relaxed);
        if (ChangedWhileDigested(lane)) return ChangedWhileRead();
        MD5Digest md5;
        MD5Final(context, md5);
        ::Digest digest;
        std::copy(std::begin(md5.Bytes), std::end(md5.Bytes), digest.bytes);
        digest.size = sizeof md5.Bytes;
        return Digested(digest);
    }

    bool ChangedWhileDigested(Lane& lane) {
        bool changed = false;
        Blocking([&] {
            changed = static_cast<std::int64_t>(lane.digested) != lane.file->Size() && !lane.file->SizeIsNominal();
        });
        return changed;
    }

    // Lane i's file ends with `result`; the last busy lane moves into its place.
    void Leave(std::size_t i, const FileBatchResult& result) {
        const std::size_t id = lanes_[i]->id;
        --busy_;
        std::swap(lanes_[i], lanes_[busy_]);
        Blocking([&] { lanes_[busy_]->file.reset(); });
        Finish(id, result);
    }

    void Finish(std::size_t id, const FileBatchResult& result) {
        const std::lock_guard guard(shared_->lock);
        --shared_->filesUnderWay;
        shared_->changed.notify_all();
        try {
            shared_->batch->done(id, result);
        } catch (...) {
            FailCaller();
        }
    }

    // A file handed out that will have no result: the batch was stopped.
    void Forget() {
        const std::lock_guard guard(shared_->lock);
        --shared_->filesUnderWay;
        shared_->changed.notify_all();
    }

    // The files still under way end without a result (only after a stop or a caller's failure).
    void End() {
        try {
            while (busy_ > 0) {
                Blocking([&] { lanes_[busy_ - 1]->file.reset(); });
                --busy_;
                Forget();
            }
        } catch (const Abandoned&) {
            return;
        }
        {
            const std::lock_guard guard(shared_->lock);
            for (int width = 1; width <= md5::kMaxLanes; ++width) shared_->bytesByWidth[width] += bytesByWidth_[width];
            --shared_->running;
            shared_->changed.notify_all();
            shared_->ended.notify_all();
        }
        MyPhase().store(kEnded, std::memory_order_release);
    }

    std::shared_ptr<Shared> shared_;
    const std::size_t index_;
    const std::stop_token token_;
    std::vector<std::unique_ptr<Lane>> lanes_;  // the busy ones first
    std::vector<Lane*> md5Lanes_;               // of the busy ones, those MD5's kernels digest
    std::size_t busy_ = 0;
    std::unique_ptr<Lane> spare_;  // takes the place of a lane handed over
    std::unique_ptr<std::uint8_t[]> idle_;  // what lanes without a file are given to digest
    md5::LaneKernel kernels_[md5::kMaxLanes + 1] = {};
    std::vector<int> widthFor_;  // the kernel's width by the number of busy lanes
    std::function<std::unique_ptr<platform::ReadOnlyRegularFile>(std::size_t, const std::u16string&)> open_;
    std::uint64_t bytesByWidth_[md5::kMaxLanes + 1] = {};
};

// After every worker has ended without running out of files (each failed for want of memory,
// say), the files still to come are told with that failure rather than left without a result.
void FailTheRest(Shared& shared) {
    const std::lock_guard guard(shared.lock);
    if (shared.exhausted || shared.callerFailure || shared.stopping || !shared.workerFailure) return;
    for (;;) {
        std::size_t id = 0;
        std::u16string path;
        if (shared.batch->next(id, path) != FileBatch::Next::File) return;
        shared.batch->done(id, FailedWith(shared.workerFailure));
    }
}

// ZORV_MD5_BATCH_REPORT=1: what each kernel digested, on stderr, for the benchmark to name them.
void Report(Shared& shared, unsigned threads) {
    const char* asked = std::getenv("ZORV_MD5_BATCH_REPORT");
    if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
    const std::lock_guard guard(shared.lock);
    std::fprintf(stderr, "batch: %u workers, %zu lanes each; MiB by kernel:", threads, shared.lanesPerWorker);
    for (const int width : {1, 4, 8, 16}) {
        const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(width);
        if (kernel.kernel == nullptr) continue;
        const char* name = width == 1 ? md5::KernelName(md5::SelectedKernel()) : kernel.name;
        std::fprintf(stderr, " %s %.1f", name, static_cast<double>(shared.bytesByWidth[width]) / (1 << 20));
    }
    std::fprintf(stderr, "\n");
}

}  // namespace

void DigestFileBatch(const FileBatch& batch, unsigned threads) {
    if (threads == 0) threads = platform::UsableProcessorCount();
    // Each worker keeps up to one file open for each lane: all of them within half of what the
    // process may still open, the rest left to its caller.
    platform::RaiseOpenFileLimit();
    const std::size_t openFiles = std::max<std::size_t>(1, platform::OpenFilesLeft() / 2);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, openFiles));
    auto shared = std::make_shared<Shared>();
    shared->batch = &batch;
    shared->speeds = md5::ThisProcessorsLaneSpeeds();
    shared->lanesPerWorker = std::clamp<std::size_t>(openFiles / threads, 1, static_cast<std::size_t>(md5::BestLaneKernel().lanes));
    shared->phases = std::make_unique<std::atomic<int>[]>(threads);
    shared->running = threads;

    std::vector<std::jthread> workers;
    workers.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers.emplace_back([shared, t](std::stop_token token) { Worker(shared, t, std::move(token)).Run(); });
        } catch (const std::system_error&) {  // fewer threads than asked for: the others share the work
            const std::lock_guard guard(shared->lock);
            shared->running -= threads - t;
            break;
        }
    }
    if (workers.empty()) {  // not one thread: the caller's own does the work
        shared->running = 1;
        Worker(shared, 0, {}).Run();
    } else {
        // Until every worker has ended; after a stop, only until each has ended or sits in a call
        // that may never return, where it is left behind (it owns what it touches from then on).
        std::unique_lock guard(shared->lock);
        while (shared->running > 0) {
            if (shared->stopping || (batch.stop && batch.stop->load(std::memory_order_relaxed))) {
                shared->stopping = true;
                shared->changed.notify_all();
                bool settled = true;
                for (std::size_t t = 0; t < workers.size(); ++t) {
                    int phase = kBlocking;
                    shared->phases[t].compare_exchange_strong(phase, kAbandoned, std::memory_order_acq_rel);
                    if (phase == kAttached) settled = false;
                }
                if (settled) break;
            }
            shared->ended.wait_for(guard, shared->stopping ? std::chrono::milliseconds(1) : kStopPoll);
        }
        guard.unlock();
        for (std::size_t t = 0; t < workers.size(); ++t) {
            if (shared->phases[t].load(std::memory_order_acquire) == kAbandoned) workers[t].detach();
        }
        workers.clear();  // joins the others, which have ended or are ending
    }
    if (shared->callerFailure) std::rethrow_exception(shared->callerFailure);
    FailTheRest(*shared);
    Report(*shared, threads);
}
