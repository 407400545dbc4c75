// SPDX-License-Identifier: MIT
#include "jobs/leavable_thread.h"

#include <condition_variable>
#include <mutex>

struct LeavableThread::Self::State {
    enum class Phase { Running, Blocking, Left, Ended };
    std::mutex lock;
    std::condition_variable changed;  // for the owner, waiting in Finish
    Phase phase = Phase::Running;
};

using Phase = LeavableThread::Self::State::Phase;

void LeavableThread::Self::Enter() {
    const std::lock_guard guard(state_.lock);
    state_.phase = Phase::Blocking;
    // An owner already stopped and waiting may leave now. Without a waiter this costs no system call.
    if (stop_.stop_requested()) state_.changed.notify_all();
}

void LeavableThread::Self::Return() {
    const std::lock_guard guard(state_.lock);
    if (state_.phase == Phase::Left) throw LeftBehind{};
    state_.phase = Phase::Running;
}

LeavableThread::LeavableThread(std::stop_token stop, std::function<void(Self&)> body)
    : state_(std::make_shared<Self::State>()), stop_(std::move(stop)) {
    // The thread holds the state too: left behind, it still has it when its call returns.
    thread_ = std::thread([state = state_, stop = stop_, body = std::move(body)] {
        Self self(*state, stop);
        try {
            body(self);
        } catch (const LeftBehind&) {
            return;  // the owner has gone: nothing of it may be touched
        }
        const std::lock_guard guard(state->lock);
        state->phase = Phase::Ended;
        state->changed.notify_all();
    });
}

LeavableThread::~LeavableThread() { Finish(); }

LeavableThread& LeavableThread::operator=(LeavableThread&& other) noexcept {
    if (this != &other) {
        Finish();
        state_ = std::move(other.state_);
        stop_ = std::move(other.stop_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

void LeavableThread::Finish() noexcept {
    if (!thread_.joinable()) return;
    Self::State& state = *state_;
    bool leave = false;
    {
        // A stop that comes during the wait wakes it. Registered outside the lock: it may run at
        // once, here, and take the lock itself.
        const std::stop_callback wake(stop_, [&state] {
            const std::lock_guard guard(state.lock);
            state.changed.notify_all();
        });
        std::unique_lock guard(state.lock);
        state.changed.wait(guard, [&] {
            return state.phase == Phase::Ended || (state.phase == Phase::Blocking && stop_.stop_requested());
        });
        if (state.phase == Phase::Blocking) {
            state.phase = Phase::Left;
            leave = true;
        }
    }
    if (leave) {
        thread_.detach();
    } else {
        thread_.join();
    }
}
