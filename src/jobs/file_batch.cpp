// SPDX-License-Identifier: MIT
#include "jobs/file_batch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "algorithms/hasher.h"
#include "jobs/failure_reason.h"
#include "jobs/leavable_thread.h"
#include "engine/md5_constants.h"
#include "engine/md5_kernels.h"
#include "engine/md5_lanes.h"
#include "platform/os/clock.h"
#include "platform/os/files.h"
#include "platform/os/process_limits.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;  // what a lane holds of its file
constexpr std::size_t kRefillBelow = 16 * 1024;
// A file worth a core of its own, while a core is idle: its digest takes far longer than waking a
// worker, and at the single stream it ends sooner than in a lane beside others.
constexpr std::uint64_t kOwnCore = 4 << 20;
// Opening and closing a file take a lock over the process's table of descriptors. For files too
// small for their digest to outweigh that, workers beyond a few only wait for each other there,
// spinning in the kernel: 200,000 cached empty files took 0.45 s and 4.4 CPU s on 16 workers,
// 0.33 s and 1.7 CPU s on 8 (Zen 5). While the files recently opened are that small and the
// workers spend most of their time on the processor, no more workers stay awake. Workers that
// wait instead (for a disk, a file server) all stay awake: their opens overlap. A file worth a
// core of its own is still handed to an idle worker.
constexpr std::uint64_t kSmallFile = 1024;
constexpr std::size_t kWorkersForSmallFiles = 8;
constexpr unsigned kLooksBetweenClocks = 32;  // a thread's processor time is a system call

// The results, each made in one place.

FileBatchResult Digested(std::size_t id, const Digest& digest) {
    FileBatchResult result;
    result.id = id;
    result.digest = digest;
    return result;
}

FileBatchResult OpenFailed(std::size_t id, std::string reason, bool missing = false) {
    return {id, FileBatchResult::Outcome::CannotOpen, {}, std::move(reason), missing};
}

FileBatchResult ReadFailed(std::size_t id, std::string reason) {
    return {id, FileBatchResult::Outcome::CannotRead, {}, std::move(reason)};
}

FileBatchResult ChangedWhileRead(std::size_t id) { return {id, FileBatchResult::Outcome::Changed, {}, {}}; }

// A file given up on for an exception the batch did not expect; it is told as unreadable.
FileBatchResult FailedWith(std::size_t id, const std::exception_ptr& failure) { return ReadFailed(id, ReasonOf(failure)); }

// Thrown in a worker when the caller's `done` threw; the caller gets it back from Finish.
struct CallerFailed {};

struct Lane {
    std::size_t id = 0;
    std::unique_ptr<platform::ReadOnlyRegularFile> file;
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kPieceSize]};
    std::size_t start = 0;  // the bytes not yet digested are [start, end)
    std::size_t end = 0;
    bool atEnd = false;
    std::uint64_t digested = 0;
    std::uint64_t size = 0;  // as the open found it
    std::uint32_t state[4] = {};
    std::optional<Hasher> hasher;  // a file of another algorithm than MD5: digested through it

    std::uint64_t Remaining() const { return size > digested ? size - digested : 0; }
};

// The number of workers: one for each processor the process may run on, unless a benchmark asks
// for another through the environment.
unsigned WorkersWanted() {
    if (const char* asked = std::getenv("ZORV_MD5_WORKERS")) {
        char* end = nullptr;
        const unsigned long count = std::strtoul(asked, &end, 10);
        if (end != asked && *end == '\0' && count > 0 && count <= 1024) return static_cast<unsigned>(count);
    }
    return platform::UsableProcessorCount();
}

}  // namespace

// What the workers and their caller share. Owned by all of them, so that a worker left behind in
// a call that never returns still has it; such a worker touches nothing of it once the call
// returns, and `done` and `bytesDone` (the caller's) are used only by workers the caller waits for.
struct FileBatch::Shared {
    Done done;
    BytesCount* bytesDone = nullptr;
    std::stop_source stop;  // the caller's stop, or a failure of `done`
    md5::LaneSpeeds speeds;
    std::size_t lanesPerWorker = 1;
    std::size_t capacity = 64;  // files waiting for a worker before Add waits
    bool inlineWork = false;    // not one worker could start: Add and Finish do the work themselves

    std::mutex lock;  // over the rest, and the calls of `done`
    std::condition_variable work;  // for idle workers: a file, a lane handed over, the end or a stop
    std::condition_variable room;  // for Add: room in the queue, a stop, or no worker left
    std::deque<FileBatchFile> queue;
    std::vector<std::unique_ptr<Lane>> handedOver;  // files under way for an idle worker to take
    std::size_t workers = 0;        // running
    std::size_t idle = 0;           // workers waiting for work
    std::size_t waking = 0;         // of those, woken and not yet running
    std::size_t filesUnderWay = 0;  // taken from the queue, without a result yet
    bool closed = false;            // Finish came: no more files
    bool producerWaits = false;
    std::exception_ptr callerFailure;  // thrown by `done`: thrown again by Finish
    std::exception_ptr workerFailure;  // what ended a worker that had no file to tell it with
    std::uint64_t bytesByWidth[md5::kMaxLanes + 1] = {};  // what each kernel digested, for the report
    // The files opened lately and their bytes, and the time the workers spent lately and how
    // much of it on the processor, each halved as it grows: what the work is like now.
    std::uint64_t recentFiles = 0;
    std::uint64_t recentBytes = 0;
    std::int64_t recentWall = 0;
    std::int64_t recentCpu = 0;

    void CountOpened(std::uint64_t files, std::uint64_t bytes) {
        recentFiles += files;
        recentBytes += bytes;
        while (recentFiles > 4096) {
            recentFiles /= 2;
            recentBytes /= 2;
        }
    }
    void CountTime(std::int64_t wall, std::int64_t cpu) {
        recentWall += wall;
        recentCpu += std::min(cpu, wall);
        while (recentWall > 1000000000) {  // a second of the workers' time
            recentWall /= 2;
            recentCpu /= 2;
        }
    }
    // How many workers may be awake for the files there are (see kSmallFile).
    std::size_t AwakeAtMost() const {
        const bool small = recentFiles >= 64 && recentBytes < recentFiles * kSmallFile;
        const bool onTheProcessor = recentWall > 0 && recentCpu * 2 >= recentWall;
        return small && onTheProcessor ? std::min(workers, kWorkersForSmallFiles) : workers;
    }

    // Whether a worker with `busy` files under way may take another: while it has fewer than
    // its share of all the files there are, under way and waiting, among the workers awake. A
    // few large files spread over the cores, one each, instead of filling the lanes of one; many
    // small ones fill every lane; a list or a walk that hands on a file at a time keeps one
    // worker awake, not one woken for each file.
    static bool BelowShare(std::size_t busy, std::size_t awake, std::size_t underWay, std::size_t queued) {
        return queued > 0 && busy * awake < underWay + queued;
    }
    std::size_t Awake() const { return workers - idle + waking; }

    // Under the lock: workers woken for the files waiting, one at a time, as many as full lanes
    // need for all the files there are; none while the workers awake have room for them.
    void WakeForFiles() {
        const std::size_t wanted =
            std::min(AwakeAtMost(), (filesUnderWay + queue.size() + lanesPerWorker - 1) / lanesPerWorker);
        for (std::size_t awake = Awake(); awake < wanted && idle > waking; ++awake) {
            ++waking;
            work.notify_one();
        }
    }
    // Under the lock: every idle worker, to look again (the end, a stop).
    void WakeAll() {
        waking = idle;
        work.notify_all();
    }

    // Read by busy workers without the lock, to take it only when there may be something for them.
    std::atomic<std::size_t> queuedNow{0};
    std::atomic<bool> laneWanted{false};  // more workers idle than lanes handed over
    std::atomic<bool> closedNow{false};
    std::atomic<std::size_t> awakeNow{0};
    std::atomic<std::size_t> underWayNow{0};

    // Under the lock, after any change of what the mirrors show.
    void Mirror() {
        queuedNow.store(queue.size(), std::memory_order_relaxed);
        laneWanted.store(idle > waking + handedOver.size(), std::memory_order_relaxed);
        closedNow.store(closed, std::memory_order_relaxed);
        awakeNow.store(Awake(), std::memory_order_relaxed);
        underWayNow.store(filesUnderWay, std::memory_order_relaxed);
    }

    // Under the lock: tells `done`; false when it threw (the batch is then to be stopped, outside
    // the lock, which the stop's callback takes).
    bool Tell(std::span<const FileBatchResult> results) {
        if (results.empty() || callerFailure) return !callerFailure;
        try {
            done(results);
        } catch (...) {
            callerFailure = std::current_exception();
            return false;
        }
        return true;
    }

    // Under the lock, once no worker is left to digest them (each failed for want of memory,
    // say): the files waiting are told with that failure rather than left without a result.
    bool FailWaiting() {
        std::vector<FileBatchResult> failed;
        for (const FileBatchFile& file : queue) failed.push_back(FailedWith(file.id, workerFailure));
        queue.clear();
        Mirror();
        return Tell(failed);
    }
};

namespace {

using Shared = FileBatch::Shared;

class Worker {
public:
    // `self` is null for the work done on the caller's own thread when no worker could start.
    Worker(std::shared_ptr<Shared> shared, LeavableThread::Self* self)
        : shared_(std::move(shared)), s_(*shared_), self_(self), stop_(s_.stop.get_token()) {}

    // Every exception ends here: one the batch did not expect becomes the result of the files
    // under way, one of the caller's `done` goes back to the caller. A worker left behind
    // unwinds through here at once, touching nothing.
    void Run() {
        try {
            Prepare();
            while (Round()) {
            }
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (const CallerFailed&) {
        } catch (...) {
            const std::lock_guard guard(s_.lock);
            if (!s_.workerFailure) s_.workerFailure = std::current_exception();
        }
        End();
    }

private:
    // The clocks now, from which the next reading counts.
    void MarkTime() {
        wallMark_ = platform::MonotonicNanoseconds();
        cpuMark_ = platform::ThreadCpuNanoseconds();
    }

    void Prepare() {
        MarkTime();
        lanes_.resize(s_.lanesPerWorker);
        for (auto& lane : lanes_) lane = std::make_unique<Lane>();
        idle_.reset(new std::uint8_t[kPieceSize]());
        for (const int width : {4, 8, 16}) kernels_[width] = md5::LaneKernelOfWidth(width).kernel;
        // The kernel for each number of files under way, chosen once.
        widthFor_.resize(lanes_.size() + 1, 1);
        for (std::size_t files = 1; files < widthFor_.size(); ++files) {
            widthFor_[files] = md5::ChooseLaneWidth(s_.speeds, files);
        }
    }

    bool Stopped() const { return stop_.stop_requested(); }

    // A call that may block for good, such as a read on a hung mount: the caller, stopped, may
    // leave this worker behind meanwhile; then LeftBehind unwinds it as the call returns.
    template <class Call>
    void Blocking(Call&& call) {
        if (self_ != nullptr) {
            self_->Blocking(call);
        } else {
            call();
        }
    }

    // One round: tell what ended, take files, read, digest. False when the batch is over for this worker.
    bool Round() {
        try {
            if (Stopped()) return false;
            if (busy_ == 0) {
                if (!WaitForWork()) return false;
            } else {
                Exchange();
            }
            OpenTaken();
            if (busy_ == 0) return true;
            HandOver();
            if (TopUp()) Digest();  // else some files ended: their lanes take new ones first
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (const CallerFailed&) {
            throw;
        } catch (...) {
            // Told with the files under way; the worker goes on with the next ones.
            if (busy_ == 0 && taken_.empty()) throw;
            const std::exception_ptr failure = std::current_exception();
            for (const FileBatchFile& file : taken_) results_.push_back(FailedWith(file.id, failure));
            taken_.clear();
            while (busy_ > 0) Leave(busy_ - 1, FailedWith(lanes_[busy_ - 1]->id, failure));
        }
        return true;
    }

    // Under the lock: the results of this worker's files that ended, told, and their count taken
    // from the files under way.
    bool Deliver() {
        const std::size_t awakeAtMost = s_.AwakeAtMost();
        s_.CountOpened(std::exchange(openedFiles_, 0), std::exchange(openedBytes_, 0));
        if (++looks_ % kLooksBetweenClocks == 0) {
            const std::int64_t wall = platform::MonotonicNanoseconds(), cpu = platform::ThreadCpuNanoseconds();
            s_.CountTime(wall - wallMark_, cpu - cpuMark_);
            wallMark_ = wall;
            cpuMark_ = cpu;
        }
        // Larger files again, or opens that wait: the workers left asleep are wanted.
        if (s_.AwakeAtMost() > awakeAtMost) s_.WakeForFiles();
        s_.filesUnderWay -= results_.size() + forgotten_;
        forgotten_ = 0;
        const bool told = s_.Tell(results_);
        results_.clear();
        if (s_.closed && s_.filesUnderWay == 0 && s_.queue.empty()) s_.WakeAll();  // the end, for the idle
        s_.Mirror();
        return told;
    }

    [[noreturn]] void FailCaller() {
        s_.stop.request_stop();
        throw CallerFailed{};
    }

    // Free lanes take the next files, up to this worker's share.
    void TakeFromQueue() {
        while (busy_ + taken_.size() < lanes_.size() &&
               Shared::BelowShare(busy_ + taken_.size(), s_.Awake(), s_.filesUnderWay, s_.queue.size())) {
            taken_.push_back(std::move(s_.queue.front()));
            s_.queue.pop_front();
            ++s_.filesUnderWay;
        }
        // The producer is woken once half the queue is free, not at each file.
        if (s_.producerWaits && s_.queue.size() <= s_.capacity / 2) s_.room.notify_one();
        s_.Mirror();
    }

    // A busy worker's one look at the shared state in a round, and only when it has results to
    // tell or there may be a file for it.
    void Exchange() {
        const bool tell = !results_.empty() || forgotten_ > 0;
        const bool take = busy_ < lanes_.size() &&
                          Shared::BelowShare(busy_, s_.awakeNow.load(std::memory_order_relaxed),
                                             s_.underWayNow.load(std::memory_order_relaxed),
                                             s_.queuedNow.load(std::memory_order_relaxed));
        if (!tell && !take) return;
        bool told = true;
        {
            const std::lock_guard guard(s_.lock);
            told = Deliver();
            if (told) TakeFromQueue();
        }
        if (!told) FailCaller();
    }

    // No file under way for this worker: it sleeps until a file comes, another worker hands one
    // over, the batch ends or stops. False when the batch is over for it.
    bool WaitForWork() {
        std::unique_lock guard(s_.lock);
        if (!Deliver()) {
            guard.unlock();
            FailCaller();
        }
        for (;;) {
            if (Stopped()) return false;
            if (!s_.handedOver.empty()) {
                std::swap(lanes_[0], s_.handedOver.back());
                s_.handedOver.pop_back();
                s_.Mirror();
                busy_ = 1;
                return true;
            }
            // A worker too many for the files there are sleeps, even while files wait: the others
            // take them.
            if (!s_.queue.empty() && s_.Awake() <= s_.AwakeAtMost()) {
                TakeFromQueue();
                return true;
            }
            if (s_.inlineWork || (s_.closed && s_.filesUnderWay == 0)) return false;
            ++s_.idle;
            s_.Mirror();
            s_.work.wait(guard);
            --s_.idle;
            if (s_.waking > 0) --s_.waking;
            s_.Mirror();
            MarkTime();  // the time asleep is no work's
        }
    }

    void OpenTaken() {
        for (FileBatchFile& file : taken_) {
            if (Stopped()) {  // taken, but no open starts after a stop
                ++forgotten_;
                continue;
            }
            Open(file);
        }
        taken_.clear();
    }

    // The file is this worker's from the queue on, its opener too: left behind inside the open,
    // the worker still holds what the opener reaches.
    void Open(FileBatchFile& file) {
        const std::size_t id = file.id;
        Lane& lane = *lanes_[busy_];
        try {
            Blocking([&] {
                lane.file = file.open ? file.open() : std::make_unique<platform::ReadOnlyRegularFile>(file.path);
            });
        } catch (const platform::EFileError& error) {
            results_.push_back(OpenFailed(id, error.reason(), error.fileMissing()));
            return;
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (...) {
            results_.push_back(FailedWith(id, std::current_exception()));
            return;
        }
        lane.id = id;
        lane.start = lane.end = 0;
        lane.atEnd = false;
        lane.digested = 0;
        lane.size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, lane.file->SizeWhenOpened()));
        ++openedFiles_;
        openedBytes_ += lane.size;
        std::copy(std::begin(md5::kInitialState), std::end(md5::kInitialState), lane.state);
        lane.hasher.reset();
        if (file.kind.algorithm != DigestAlgorithm::MD5) {
            try {
                lane.hasher.emplace(file.kind);
            } catch (...) {
                Blocking([&] { lane.file.reset(); });
                results_.push_back(FailedWith(id, std::current_exception()));
                return;
            }
        }
        ++busy_;
    }

    // A worker with several files gives the one with most left to a worker that has none: each
    // core its own file at the single-stream kernel is faster than two files in one core's lanes.
    // Once the batch has its last file, whatever its size; before, only a file worth a core of
    // its own (the files that follow fill the lanes again).
    void HandOver() {
        if (busy_ < 2 || !s_.laneWanted.load(std::memory_order_relaxed)) return;
        std::size_t most = 0;
        for (std::size_t i = 1; i < busy_; ++i) {
            if (lanes_[i]->Remaining() > lanes_[most]->Remaining()) most = i;
        }
        const bool large = lanes_[most]->Remaining() >= kOwnCore;
        if (!large && !s_.closedNow.load(std::memory_order_relaxed)) return;
        if (!spare_) {
            try {
                spare_ = std::make_unique<Lane>();
            } catch (const std::bad_alloc&) {
                return;  // the files stay where they are
            }
        }
        const std::lock_guard guard(s_.lock);
        if ((!large && !s_.closed) || s_.idle <= s_.waking + s_.handedOver.size()) return;
        s_.handedOver.push_back(std::move(lanes_[most]));
        lanes_[most] = std::move(spare_);
        --busy_;
        std::swap(lanes_[most], lanes_[busy_]);
        ++s_.waking;
        s_.Mirror();
        s_.work.notify_one();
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
                Leave(i, ReadFailed(lane.id, error.reason()));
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
        std::uint64_t digested = 0;  // by MD5's kernels; the report names them
        std::uint64_t hashed = 0;    // through the other algorithms' hashers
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
            hashed += count;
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
        if (s_.bytesDone) s_.bytesDone->Add(digested + hashed);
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
            if (s_.bytesDone) s_.bytesDone->Add(rest);
            if (ChangedWhileDigested(lane)) return ChangedWhileRead(lane.id);
            return Digested(lane.id, lane.hasher->Final());
        }
        MD5Context context;
        MD5Resume(context, lane.state, lane.digested / 64);  // the lanes take whole blocks only
        const std::size_t rest = lane.end - lane.start;
        MD5Update(context, std::as_bytes(std::span(lane.bytes.get() + lane.start, rest)));
        lane.digested += rest;
        if (s_.bytesDone) s_.bytesDone->Add(rest);
        if (ChangedWhileDigested(lane)) return ChangedWhileRead(lane.id);
        MD5Digest md5;
        MD5Final(context, md5);
        return Digested(lane.id, DigestOfMD5(md5));
    }

    bool ChangedWhileDigested(Lane& lane) {
        bool changed = false;
        Blocking([&] {
            changed = static_cast<std::int64_t>(lane.digested) != lane.file->Size() && !lane.file->SizeIsNominal();
        });
        return changed;
    }

    // Lane i's file ends with `result`, told at the next look at the shared state; the last busy
    // lane moves into its place.
    void Leave(std::size_t i, FileBatchResult result) {
        --busy_;
        std::swap(lanes_[i], lanes_[busy_]);
        results_.push_back(std::move(result));
        Blocking([&] { lanes_[busy_]->file.reset(); });
    }

    // The files still under way end without a result (only after a stop or a caller's failure);
    // what ended is told unless the caller failed.
    void End() {
        while (busy_ > 0) {
            Blocking([&] { lanes_[busy_ - 1]->file.reset(); });
            --busy_;
            ++forgotten_;
        }
        forgotten_ += taken_.size();
        taken_.clear();
        bool told = true;
        {
            const std::lock_guard guard(s_.lock);
            told = Deliver();
            for (int width = 1; width <= md5::kMaxLanes; ++width) s_.bytesByWidth[width] += bytesByWidth_[width];
            if (self_ != nullptr) {
                --s_.workers;
                if (s_.workers == 0) {
                    if (told && s_.workerFailure && !Stopped()) told = s_.FailWaiting();
                    s_.room.notify_all();  // Add tells the files itself from now on
                }
                s_.Mirror();
            }
        }
        if (!told) s_.stop.request_stop();
    }

    std::shared_ptr<Shared> shared_;
    Shared& s_;
    LeavableThread::Self* const self_;
    const std::stop_token stop_;
    std::vector<std::unique_ptr<Lane>> lanes_;  // the busy ones first
    std::vector<Lane*> md5Lanes_;               // of the busy ones, those MD5's kernels digest
    std::size_t busy_ = 0;
    std::vector<FileBatchFile> taken_;      // from the queue, to be opened
    std::vector<FileBatchResult> results_;  // to be told at the next look at the shared state
    std::size_t forgotten_ = 0;             // files taken that end without a result (a stop)
    std::uint64_t openedFiles_ = 0;         // since the last look at the shared state, and their bytes
    std::uint64_t openedBytes_ = 0;
    unsigned looks_ = 0;                    // at the shared state, to read the clocks at some
    std::int64_t wallMark_ = 0;             // the clocks when last read, or woken
    std::int64_t cpuMark_ = 0;
    std::unique_ptr<Lane> spare_;  // takes the place of a lane handed over
    std::unique_ptr<std::uint8_t[]> idle_;  // what lanes without a file are given to digest
    md5::LaneKernel kernels_[md5::kMaxLanes + 1] = {};
    std::vector<int> widthFor_;  // the kernel's width by the number of busy lanes
    std::uint64_t bytesByWidth_[md5::kMaxLanes + 1] = {};
};

}  // namespace

struct FileBatch::Workers {
    std::vector<LeavableThread> threads;
    std::optional<std::stop_callback<std::function<void()>>> wake;        // the batch's stop reaches every wait
    std::optional<std::stop_callback<std::function<void()>>> fromCaller;  // the caller's stop is the batch's
};

FileBatch::FileBatch(Done done, std::stop_token stop, BytesCount* bytesDone, unsigned threads,
                     std::size_t waiting)
    : shared_(std::make_shared<Shared>()), workers_(std::make_unique<Workers>()) {
    Shared& s = *shared_;
    s.done = std::move(done);
    s.bytesDone = bytesDone;
    workers_->wake.emplace(s.stop.get_token(), [&s] {
        const std::lock_guard guard(s.lock);
        s.WakeAll();
        s.room.notify_all();
    });
    workers_->fromCaller.emplace(std::move(stop), [&s] { s.stop.request_stop(); });
    if (threads == 0) threads = WorkersWanted();
    // Each worker keeps up to one file open for each lane: all of them within half of what the
    // process may still open, the rest left to its caller.
    platform::RaiseOpenFileLimit();
    const std::size_t openFiles = std::max<std::size_t>(1, platform::OpenFilesLeft() / 2);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, openFiles));
    s.speeds = md5::ThisProcessorsLaneSpeeds();
    s.lanesPerWorker =
        std::clamp<std::size_t>(openFiles / threads, 1, static_cast<std::size_t>(md5::BestLaneKernel().lanes));
    // Enough waiting that no worker runs dry while the producer reads its next piece of a list,
    // and that the producer, woken when half of them are taken, is not woken for every few.
    s.capacity = waiting > 0 ? waiting : std::max<std::size_t>(1024, 4 * threads * s.lanesPerWorker);
    StartWorkers(threads);
}

void FileBatch::StartWorkers(unsigned threads) {
    Shared& s = *shared_;
    workers_->threads.reserve(threads);
    {
        const std::lock_guard guard(s.lock);
        s.workers = threads;  // from the start, for each worker's share of the files
        s.Mirror();
    }
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers_->threads.emplace_back(s.stop.get_token(), [shared = shared_](LeavableThread::Self& self) {
                Worker(shared, &self).Run();
            });
        } catch (const std::system_error&) {  // fewer threads than asked for: the others share the work
            const std::lock_guard guard(s.lock);
            s.workers -= threads - t;
            s.Mirror();
            break;
        }
    }
    // Not one thread: the caller's own does the work, in Add when the queue is full and in Finish.
    if (workers_->threads.empty()) s.inlineWork = true;
}

FileBatch::~FileBatch() {
    if (finished_) return;
    // Left without Finish: the caller is unwinding, and the batch stops.
    shared_->stop.request_stop();
    try {
        Finish();
    } catch (...) {
    }
}

bool FileBatch::Add(std::size_t id, std::u16string path) {
    std::vector<FileBatchFile> files;
    files.push_back({id, std::move(path), {}, {}});
    return Add(files);
}

bool FileBatch::Add(std::vector<FileBatchFile>& files) {
    Shared& s = *shared_;
    std::size_t next = 0;
    bool added = true, told = true;
    {
        std::unique_lock guard(s.lock);
        while (next < files.size()) {
            if (s.stop.stop_requested() || s.callerFailure) {
                added = false;
                break;
            }
            while (next < files.size() && s.queue.size() < s.capacity) s.queue.push_back(std::move(files[next++]));
            if (s.workers == 0 && !s.inlineWork) {  // every worker has ended for want of memory, say
                told = s.FailWaiting();
                continue;
            }
            s.WakeForFiles();
            s.Mirror();
            if (next == files.size()) break;
            if (s.inlineWork) {
                guard.unlock();
                Worker(shared_, nullptr).Run();
                guard.lock();
                continue;
            }
            s.producerWaits = true;
            s.room.wait(guard);
            s.producerWaits = false;
        }
    }
    files.clear();
    if (!told) s.stop.request_stop();
    return added && told;
}

std::size_t FileBatch::Waiting() const { return shared_->queuedNow.load(std::memory_order_relaxed); }

namespace {

// ZORV_MD5_BATCH_REPORT=1: what each kernel digested, on stderr, for the benchmark to name them.
void Report(Shared& shared, std::size_t threads) {
    const char* asked = std::getenv("ZORV_MD5_BATCH_REPORT");
    if (asked == nullptr || std::strcmp(asked, "1") != 0) return;
    const std::lock_guard guard(shared.lock);
    std::fprintf(stderr, "batch: %zu workers, %zu lanes each; MiB by kernel:", threads, shared.lanesPerWorker);
    for (const int width : {1, 4, 8, 16}) {
        const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(width);
        if (kernel.kernel == nullptr) continue;
        const char* name = width == 1 ? md5::KernelName(md5::SelectedKernel()) : kernel.name;
        std::fprintf(stderr, " %s %.1f", name, static_cast<double>(shared.bytesByWidth[width]) / (1 << 20));
    }
    std::fprintf(stderr, "\n");
}

}  // namespace

void FileBatch::Finish() {
    if (finished_) return;
    finished_ = true;
    Shared& s = *shared_;
    {
        const std::lock_guard guard(s.lock);
        s.closed = true;
        s.WakeAll();
        s.Mirror();
    }
    if (s.inlineWork) Worker(shared_, nullptr).Run();
    // Each worker ended, or, after a stop, left where it sits in a call that may never return.
    for (LeavableThread& thread : workers_->threads) thread.Finish();
    Report(s, workers_->threads.empty() ? 1 : workers_->threads.size());
    if (s.callerFailure) std::rethrow_exception(s.callerFailure);
}
