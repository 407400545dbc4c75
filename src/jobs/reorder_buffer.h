// SPDX-License-Identifier: MIT
// A job's outcomes in the order of its items, whatever order they finish in. The producer places
// each item's outcome as the item comes, finished at once (an improper line, a folder) or to be
// finished later by any thread (a file being digested); the consumer takes the finished run at
// the front as soon as it is there. What waits, held behind an unfinished outcome or ready and not
// yet taken, is bounded by bytes: the producer waits for room before it places more, so that a
// million long names behind one slow file cost a few megabytes, not a million records.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

template <class Outcome>
class ReorderBuffer {
public:
    // What an outcome costs while it waits (its record and its texts).
    using Cost = std::size_t (*)(const Outcome&);

    // `onReady`, when given, is called on the placing or finishing thread, under the buffer's
    // lock, each time outcomes become ready to take or the stream ends: a consumer that does not
    // wait in Take (a window's thread) hears of them without looking. It must neither block nor
    // call back into the buffer.
    ReorderBuffer(std::size_t bound, Cost cost, std::function<void()> onReady = {})
        : bound_(bound), cost_(cost), onReady_(std::move(onReady)) {}

    // The producer's side, one thread at a time.

    // Waits until what waits is below the bound (the consumer took some), the stream ended, or
    // `stop`; false after a stop. A Place after it passes the bound by one outcome at most.
    bool WaitForRoom(const std::stop_token& stop) {
        std::unique_lock guard(lock_);
        producerWaits_ = true;
        room_.wait(guard, stop, [this] { return bytes_ < bound_ || ended_; });
        producerWaits_ = false;
        return !stop.stop_requested();
    }
    // Whether `more` bytes of outcomes may still be placed without passing the bound; without
    // the lock, for a look at each line of a list.
    bool HasRoom(std::size_t more = 0) const { return bytesNow_.load(std::memory_order_relaxed) + more < bound_; }

    // The next outcome in the order; its place, from 0, to finish it by when it is not finished.
    std::size_t Place(Outcome outcome, bool finished) {
        const std::lock_guard guard(lock_);
        bytes_ += cost_(outcome);
        slots_.push_back({std::move(outcome), finished});
        if (finished) Release();
        bytesNow_.store(bytes_, std::memory_order_relaxed);
        return base_ + slots_.size() - 1;
    }
    // The next outcomes in the order, moved from `outcomes`, with one lock for all of them:
    // finished[i] tells whether outcomes[i] is. The place of the first; the others follow it.
    std::size_t Place(std::span<Outcome> outcomes, const std::vector<bool>& finished) {
        const std::lock_guard guard(lock_);
        const std::size_t first = base_ + slots_.size();
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            bytes_ += cost_(outcomes[i]);
            slots_.push_back({std::move(outcomes[i]), finished[i]});
        }
        Release();
        bytesNow_.store(bytes_, std::memory_order_relaxed);
        return first;
    }

    // Any thread: the outcome at `place`, changed by `finish(outcome)`, is finished. After End
    // nothing is: what was not finished then is gone.
    template <class Change>
    void Finish(std::size_t place, Change&& finish) {
        const std::lock_guard guard(lock_);
        if (ended_) return;
        FinishOne(place, finish);
        Release();
        bytesNow_.store(bytes_, std::memory_order_relaxed);
    }
    // The same for several at once, told to the consumer together: finish(i, outcome) for places[i].
    template <class Change>
    void Finish(std::span<const std::size_t> places, Change&& finish) {
        const std::lock_guard guard(lock_);
        if (ended_) return;
        for (std::size_t i = 0; i < places.size(); ++i) {
            FinishOne(places[i], [&](Outcome& outcome) { finish(i, outcome); });
        }
        Release();
        bytesNow_.store(bytes_, std::memory_order_relaxed);
    }

    // The stream ends after the finished run at the front and then `last`, if given; what is not
    // finished by now (after a stop) is dropped with everything behind it.
    void End(std::optional<Outcome> last = std::nullopt) noexcept {
        const std::lock_guard guard(lock_);
        while (slots_.size() > ready_) {
            bytes_ -= cost_(slots_.back().outcome);
            slots_.pop_back();
        }
        if (last) {
            try {
                bytes_ += cost_(*last);
                slots_.push_back({std::move(*last), true});
                ++ready_;
            } catch (...) {  // no memory for it: the stream still ends
            }
        }
        ended_ = true;
        bytesNow_.store(bytes_, std::memory_order_relaxed);
        consumer_.notify_one();
        if (onReady_) onReady_();
        room_.notify_all();
    }

    // The consumer's side, one thread at a time.

    // Appends the outcomes ready, in order, waiting for the first (up to `wait`). False once the
    // last outcome has been taken.
    bool Take(std::vector<Outcome>& outcomes, std::chrono::milliseconds wait) {
        std::unique_lock guard(lock_);
        if (ready_ == 0 && !ended_ && wait.count() > 0) {
            consumerWaits_ = true;
            consumer_.wait_for(guard, wait, [this] { return ready_ > 0 || ended_; });
            consumerWaits_ = false;
        }
        return TakeReady(outcomes);
    }
    bool Take(std::vector<Outcome>& outcomes) {
        std::unique_lock guard(lock_);
        consumerWaits_ = true;
        consumer_.wait(guard, [this] { return ready_ > 0 || ended_; });
        consumerWaits_ = false;
        return TakeReady(outcomes);
    }

private:
    struct Slot {
        Outcome outcome;
        bool finished;
    };

    template <class Change>
    void FinishOne(std::size_t place, Change&& finish) {
        Slot& slot = slots_[place - base_];
        bytes_ -= cost_(slot.outcome);
        finish(slot.outcome);
        bytes_ += cost_(slot.outcome);
        slot.finished = true;
    }

    // The finished run at the front grows; a consumer in Take hears of it only when it waits.
    void Release() {
        const std::size_t before = ready_;
        while (ready_ < slots_.size() && slots_[ready_].finished) ++ready_;
        if (ready_ == before) return;
        if (consumerWaits_) consumer_.notify_one();
        if (onReady_) onReady_();
    }

    bool TakeReady(std::vector<Outcome>& outcomes) {
        const bool more = ready_ > 0 || !ended_;
        for (; ready_ > 0; --ready_) {
            bytes_ -= cost_(slots_.front().outcome);
            outcomes.push_back(std::move(slots_.front().outcome));
            slots_.pop_front();
            ++base_;
        }
        bytesNow_.store(bytes_, std::memory_order_relaxed);
        if (producerWaits_ && bytes_ < bound_) room_.notify_all();
        return more;
    }

    const std::size_t bound_;
    const Cost cost_;
    const std::function<void()> onReady_;
    mutable std::mutex lock_;
    std::condition_variable consumer_;  // the front is finished, or the stream ended
    std::condition_variable_any room_;  // what waits fell below the bound, or the stream ended
    std::deque<Slot> slots_;            // from place base_ on; the first ready_ are finished
    std::size_t base_ = 0;
    std::size_t ready_ = 0;
    std::size_t bytes_ = 0;
    std::atomic<std::size_t> bytesNow_{0};  // bytes_, for HasRoom
    bool ended_ = false;
    bool consumerWaits_ = false;
    bool producerWaits_ = false;
};
