// SPDX-License-Identifier: MIT
// The bytes a job has digested, for a progress bar, and a word to whoever shows it each time the
// count passes a thousandth of the bytes known to be done: a window hears of progress while one
// large file is read, a bounded number of times for the whole job, and not at all while a read
// is stalled. Added to from any thread, without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class BytesCount {
public:
    // Called on the adding thread; it must not block (see ReorderBuffer's `ready`).
    explicit BytesCount(std::function<void()> passedStep = {}) : passedStep_(std::move(passedStep)) {}

    void Add(std::uint64_t count) {
        const std::uint64_t before = done_.fetch_add(count, std::memory_order_relaxed);
        if (!passedStep_) return;
        const std::uint64_t step = total_.load(std::memory_order_relaxed) / 1000 + 1;
        if (before / step != (before + count) / step) passedStep_();
    }
    // More bytes known to be done (a file listed or found), which sets the step.
    void AddToTotal(std::uint64_t count) { total_.fetch_add(count, std::memory_order_relaxed); }

    std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    std::uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

private:
    const std::function<void()> passedStep_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
};
