// SPDX-License-Identifier: MIT
#include "digest/file_batch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "digest/md5_kernels.h"
#include "digest/md5_lanes.h"
#include "platform/os/files.h"

namespace {

constexpr std::size_t kPieceSize = 64 * 1024;  // what a lane holds of its file
constexpr std::size_t kRefillBelow = 16 * 1024;
constexpr std::uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

struct Lane {
    std::size_t id = 0;
    std::unique_ptr<platform::ReadOnlyRegularFile> file;
    std::unique_ptr<std::uint8_t[]> bytes{new std::uint8_t[kPieceSize]};
    std::size_t start = 0;  // the bytes not yet digested are [start, end)
    std::size_t end = 0;
    bool atEnd = false;
    std::uint64_t digested = 0;
};

class Worker {
public:
    Worker(const FileBatch& batch, std::mutex& lock, std::atomic<std::size_t>& allBusy, std::size_t workers)
        : batch_(batch), lock_(lock), allBusy_(allBusy), workers_(workers), widest_(md5::BestLaneKernel()) {
        lanes_.resize(static_cast<std::size_t>(widest_.lanes));
        // The narrowest kernel with a lane for each of that many files, chosen once.
        kernelFor_.resize(lanes_.size() + 1, widest_);
        for (std::size_t files = kernelFor_.size() - 1; files > 0; --files) {
            for (const int lanes : {4, 8, 16}) {
                const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(lanes);
                if (kernel.kernel && lanes >= static_cast<int>(files) && lanes <= widest_.lanes) {
                    kernelFor_[files] = kernel;
                    break;
                }
            }
        }
        for (auto& lane : lanes_) lane = std::make_unique<Lane>();
        idle_.reset(new std::uint8_t[kPieceSize]());
    }

    void Run() {
        for (;;) {
            if (Stopped()) return;
            TakeFiles();
            if (busy_ == 0 && exhausted_) return;
            if (busy_ == 0) {  // held back until another worker's file ends
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!TopUp()) continue;  // some files ended: their lanes take new ones first
            Digest();
        }
    }

private:
    bool Stopped() const { return batch_.stop != nullptr && batch_.stop->load(std::memory_order_relaxed); }

    // Fills the free lanes with the next files, while this worker has no more than its share of
    // the files under way: a few large files spread over the cores instead of filling the lanes
    // of one. The busy lanes are always the first `busy_`.
    void TakeFiles() {
        while (!exhausted_ && busy_ < lanes_.size() && busy_ * workers_ <= allBusy_.load()) {
            std::size_t id = 0;
            std::u16string path;
            {
                const std::lock_guard guard(lock_);
                const FileBatch::Next next = batch_.next(id, path);
                if (next == FileBatch::Next::NoMore) exhausted_ = true;
                if (next != FileBatch::Next::File) return;
            }
            Lane& lane = *lanes_[busy_];
            try {
                lane.file = std::make_unique<platform::ReadOnlyRegularFile>(path);
            } catch (const platform::EFileError& error) {
                Finish(id, {FileBatchResult::Outcome::CannotOpen, {}, error.reason(), error.fileMissing()});
                continue;
            }
            lane.id = id;
            lane.start = lane.end = 0;
            lane.atEnd = false;
            lane.digested = 0;
            for (int w = 0; w < 4; ++w) states_.words[w][busy_] = kInitialState[w];
            ++busy_;
            ++allBusy_;
        }
    }

    // Reads more into every lane running low. False when a file ended (or failed) and left its
    // lane, so the lanes are taken again before the next digest.
    bool TopUp() {
        bool allGoOn = true;
        for (std::size_t i = 0; i < busy_;) {
            Lane& lane = *lanes_[i];
            try {
                while (!lane.atEnd && lane.end - lane.start < kRefillBelow) {
                    std::memmove(lane.bytes.get(), lane.bytes.get() + lane.start, lane.end - lane.start);
                    lane.end -= lane.start;
                    lane.start = 0;
                    const std::size_t count = lane.file->Read(lane.bytes.get() + lane.end, kPieceSize - lane.end);
                    lane.end += count;
                    lane.atEnd = count == 0;
                }
            } catch (const platform::EFileError& error) {
                Leave(i, {FileBatchResult::Outcome::CannotRead, {}, error.reason()});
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

    // The whole blocks every busy lane holds, on the narrowest kernel that has a lane for each:
    // one file alone runs on the single-stream kernel.
    void Digest() {
        std::size_t blocks = SIZE_MAX;
        for (std::size_t i = 0; i < busy_; ++i) blocks = std::min(blocks, (lanes_[i]->end - lanes_[i]->start) / 64);
        if (busy_ == 1) {
            std::uint32_t state[4];
            for (int w = 0; w < 4; ++w) state[w] = states_.words[w][0];
            md5::CompressBlocks(state, lanes_[0]->bytes.get() + lanes_[0]->start, blocks);
            for (int w = 0; w < 4; ++w) states_.words[w][0] = state[w];
        } else {
            const md5::LaneKernelInfo& kernel = kernelFor_[busy_];
            const std::uint8_t* from[md5::kMaxLanes];
            for (int i = 0; i < kernel.lanes; ++i) {
                from[i] = static_cast<std::size_t>(i) < busy_ ? lanes_[i]->bytes.get() + lanes_[i]->start : idle_.get();
            }
            kernel.kernel(states_, from, blocks);
        }
        for (std::size_t i = 0; i < busy_; ++i) {
            lanes_[i]->start += blocks * 64;
            lanes_[i]->digested += blocks * 64;
        }
        if (batch_.bytesDone) batch_.bytesDone->fetch_add(blocks * 64 * busy_, std::memory_order_relaxed);
    }


    // The digest of lane i's file, whose last bytes (fewer than a block) wait in the lane.
    FileBatchResult Final(std::size_t i) {
        Lane& lane = *lanes_[i];
        MD5Context context;
        MD5Init(context);
        for (int w = 0; w < 4; ++w) context.State[w] = states_.words[w][i];
        const std::uint64_t bits = lane.digested * 8;
        context.CountLow = static_cast<std::uint32_t>(bits);
        context.CountHigh = static_cast<std::uint32_t>(bits >> 32);
        const std::size_t rest = lane.end - lane.start;
        MD5Update(context, lane.bytes.get() + lane.start, static_cast<std::int32_t>(rest));
        lane.digested += rest;
        if (batch_.bytesDone) batch_.bytesDone->fetch_add(rest, std::memory_order_relaxed);
        if (static_cast<std::int64_t>(lane.digested) != lane.file->Size() && !lane.file->SizeIsNominal()) {
            return {FileBatchResult::Outcome::Changed, {}, {}};
        }
        FileBatchResult result;
        MD5Final(context, result.digest);
        return result;
    }

    // Lane i's file ends with `result`; the last busy lane moves into its place.
    void Leave(std::size_t i, const FileBatchResult& result) {
        Finish(lanes_[i]->id, result);
        lanes_[i]->file.reset();
        --busy_;
        --allBusy_;
        if (i != busy_) {
            std::swap(lanes_[i], lanes_[busy_]);
            for (int w = 0; w < 4; ++w) states_.words[w][i] = states_.words[w][busy_];
        }
    }

    void Finish(std::size_t id, const FileBatchResult& result) {
        const std::lock_guard guard(lock_);
        batch_.done(id, result);
    }

    const FileBatch& batch_;
    std::mutex& lock_;
    std::atomic<std::size_t>& allBusy_;  // files under way on all workers
    const std::size_t workers_;
    const md5::LaneKernelInfo widest_;
    std::vector<md5::LaneKernelInfo> kernelFor_;  // by the number of busy lanes
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t busy_ = 0;
    bool exhausted_ = false;
    md5::LaneStates states_{};
    std::unique_ptr<std::uint8_t[]> idle_;  // what lanes without a file are given to digest
};

}  // namespace

void DigestFileBatch(const FileBatch& batch, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::mutex lock;
    std::atomic<std::size_t> allBusy{0};
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        workers.emplace_back([&] { Worker(batch, lock, allBusy, threads).Run(); });
    }
    Worker(batch, lock, allBusy, threads).Run();
    for (std::thread& worker : workers) worker.join();
}
