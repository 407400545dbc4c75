// SPDX-License-Identifier: MIT
// A thread of a job that its owner may leave behind, but only while the thread sits in a call that
// may never return (a read on a hung mount, the open of a FIFO that no writer opens): stopped
// there, the owner goes on at once, and the thread ends by itself when the call returns, touching
// nothing of the owner's from then on. Anywhere else the owner waits for it, so no thread ever
// runs on beside an owner that has gone, except inside that one call.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>

class LeavableThread {
public:
    // Thrown out of Blocking in a thread left behind meanwhile; the thread's start catches it, so
    // a handler in the body that catches everything must let it through.
    struct LeftBehind {};

    // What the body is given: its stop, and the one place it may be left.
    class Self {
    public:
        const std::stop_token& Stop() const { return stop_; }
        bool StopRequested() const { return stop_.stop_requested(); }

        // Runs `call`, during which the owner may leave this thread, once the stop is requested:
        // then LeftBehind is thrown as the call returns, whatever it gave or threw. What the call
        // touches must be the thread's own.
        template <class Call>
        auto Blocking(Call&& call) -> decltype(call()) {
            Enter();
            try {
                if constexpr (std::is_void_v<decltype(call())>) {
                    call();
                    Return();
                } else {
                    auto result = call();
                    Return();
                    return result;
                }
            } catch (const LeftBehind&) {
                throw;
            } catch (...) {
                Return();
                throw;
            }
        }

        struct State;  // shared by the thread and its owner

    private:
        friend class LeavableThread;
        Self(State& state, std::stop_token stop) : state_(state), stop_(std::move(stop)) {}
        void Enter();
        void Return();  // throws LeftBehind when the owner has gone

        State& state_;
        const std::stop_token stop_;
    };

    LeavableThread() = default;
    // Runs `body` on a new thread that hears `stop`. The body carries its exceptions into its
    // results: one that leaves it ends the program, as on any thread. Throws std::system_error
    // when no thread can start.
    LeavableThread(std::stop_token stop, std::function<void(Self&)> body);
    // Finish.
    ~LeavableThread();
    LeavableThread(LeavableThread&& other) noexcept = default;
    LeavableThread& operator=(LeavableThread&& other) noexcept;
    LeavableThread(const LeavableThread&) = delete;
    LeavableThread& operator=(const LeavableThread&) = delete;

    // Waits until the thread has ended; once its stop is requested (before or during the wait),
    // only until it has ended or sits in Blocking, where it is left behind. Nothing to wait for
    // afterwards.
    void Finish() noexcept;

private:
    std::shared_ptr<Self::State> state_;
    std::stop_token stop_;
    std::thread thread_;
};
