// SPDX-License-Identifier: MIT
#include "jobs/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace {
constexpr int kSlots = 4;
constexpr std::size_t kPieceSize = 256 * 1024;  // a multiple of the 4096-byte block
}  // namespace

// What the reader and the caller share; the reader holds it too, so that a reader left inside a
// read still has its file and its slot when the read returns.
struct ReadAhead::Shared {
    struct Slot {
        std::unique_ptr<unsigned char[]> bytes{new unsigned char[kPieceSize]};
        std::size_t count = 0;
        std::int64_t sizeAfter = 0;
        std::exception_ptr error;
    };

    Shared(std::shared_ptr<platform::ReadOnlyRegularFile> file, bool withSizes)
        : file(std::move(file)), withSizes(withSizes) {}

    const std::shared_ptr<platform::ReadOnlyRegularFile> file;
    const bool withSizes;
    Slot slots[kSlots];
    std::mutex mutex;
    std::condition_variable_any changed;
    int filled = 0;  // slots read and not yet handed out (or still in the caller's hands)
    int nextToRead = 0;
    int nextToTake = 0;
    bool handedOut = false;  // the caller holds the slot before nextToTake
};

ReadAhead::ReadAhead(std::shared_ptr<platform::ReadOnlyRegularFile> file, bool withSizes, std::stop_token stop)
    : shared_(std::make_shared<Shared>(std::move(file), withSizes)) {
    // The caller's stop is the reader's stop.
    if (stop.stop_possible()) onStop_.emplace(stop, [this] { stop_.request_stop(); });
    reader_ = LeavableThread(stop_.get_token(), [shared = shared_](LeavableThread::Self& self) { Read(shared, self); });
}

// A reader inside a read may wait for ever (a hung mount): it is left behind, and ends when the
// read returns, with the state it shares. Otherwise it is at the lock or waiting, and sees the
// stop at once.
ReadAhead::~ReadAhead() {
    onStop_.reset();
    stop_.request_stop();
    reader_.Finish();
}

void ReadAhead::Read(const std::shared_ptr<Shared>& shared, LeavableThread::Self& self) {
    Shared& s = *shared;
    for (;;) {
        int slotIndex = 0;
        {
            std::unique_lock lock(s.mutex);
            // No read starts after a stop.
            s.changed.wait(lock, self.Stop(), [&s] { return s.filled < kSlots; });
            if (self.StopRequested()) return;
            slotIndex = s.nextToRead;
        }
        // The slot is the reader's alone until it is counted as filled.
        auto& slot = s.slots[slotIndex];
        slot.error = nullptr;
        slot.count = 0;
        self.Blocking([&] {
            try {
                slot.count = s.file->Read(slot.bytes.get(), kPieceSize);
                slot.sizeAfter = s.withSizes ? s.file->Size() : 0;
            } catch (...) {
                slot.error = std::current_exception();
            }
        });
        const bool last = slot.count == 0 || slot.error;
        {
            const std::lock_guard lock(s.mutex);
            ++s.filled;
            s.nextToRead = (s.nextToRead + 1) % kSlots;
        }
        s.changed.notify_all();
        if (last) return;
    }
}

std::optional<ReadAhead::Piece> ReadAhead::Next() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    // The piece handed out last time is done with: its slot can be read into again.
    if (s.handedOut) {
        --s.filled;
        s.handedOut = false;
        s.changed.notify_all();
    }
    const std::stop_token stop = stop_.get_token();
    s.changed.wait(lock, stop, [&s] { return s.filled > 0; });
    if (stop.stop_requested()) return std::nullopt;
    auto& slot = s.slots[s.nextToTake];
    s.nextToTake = (s.nextToTake + 1) % kSlots;
    s.handedOut = true;
    if (slot.error) std::rethrow_exception(slot.error);
    return Piece{slot.bytes.get(), slot.count, slot.sizeAfter};
}

namespace {
// Brought in at a time: a multiple of any page size. A stop does not wait for it: a helper still
// bringing pages in is let go.
constexpr std::int64_t kPagesAtATime = 2 * 1024 * 1024;
// How far ahead of the digest: enough that the digest never catches up, little enough that the
// pages brought in stay in the processor's page tables and the system's cache.
constexpr std::int64_t kPagesWindow = 8 * kPagesAtATime;
// Let go of at a time behind the digest: each time costs the system a flush of the processors'
// address caches, and few such flushes for a GiB cost nothing to speak of.
constexpr std::int64_t kReleasedAtATime = 4 * kPagesAtATime;
}  // namespace

struct PagesAhead::Shared {
    Shared(std::shared_ptr<platform::ReadOnlyRegularFile> file, std::int64_t size) : file(std::move(file)), size(size) {}

    const std::shared_ptr<platform::ReadOnlyRegularFile> file;  // holds the mapping
    const std::int64_t size;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::int64_t reached = 0;
    std::int64_t awaited = 0;  // the position the helper waits for the digest to pass
    // Where the helper brings pages in, or will next: nothing from there on is let go of, or the
    // helper would bring back what was let go. The mapping's size once the helper is done.
    std::int64_t bringingFrom = 0;
    bool waiting = false;
};

PagesAhead::PagesAhead(std::shared_ptr<platform::ReadOnlyRegularFile> file, std::int64_t size, std::stop_token stop)
    : shared_(std::make_shared<Shared>(std::move(file), size)) {
    if (stop.stop_possible()) onStop_.emplace(stop, [this] { stop_.request_stop(); });
    helper_ = LeavableThread(stop_.get_token(), [shared = shared_](LeavableThread::Self& self) { BringIn(shared, self); });
}

// A helper inside the call is left behind with the file and its mapping; it ends as the call returns.
PagesAhead::~PagesAhead() {
    onStop_.reset();
    stop_.request_stop();
    helper_.Finish();
}

void PagesAhead::Reached(std::int64_t position) {
    Shared& s = *shared_;
    bool wake = false;
    std::int64_t passed = 0;
    {
        const std::lock_guard lock(s.mutex);
        s.reached = position;
        // The helper is woken only when it can go on, not at each piece.
        wake = s.waiting && position > s.awaited;
        passed = std::min(position, s.bringingFrom) / kReleasedAtATime * kReleasedAtATime;
    }
    if (wake) s.changed.notify_one();
    // Outside the lock: the helper only moves on, away from what is let go of.
    if (passed > released_) {
        s.file->Release(released_, passed - released_);
        released_ = passed;
    }
}

void PagesAhead::BringIn(const std::shared_ptr<Shared>& shared, LeavableThread::Self& self) {
    Shared& s = *shared;
    for (std::int64_t done = 0; done < s.size; done += kPagesAtATime) {
        {
            std::unique_lock lock(s.mutex);
            s.awaited = done - kPagesWindow;
            s.waiting = true;
            s.changed.wait(lock, self.Stop(), [&s, done] { return done < s.reached + kPagesWindow; });
            s.waiting = false;
            if (self.StopRequested()) return;
            // A digest that came past the helper has faulted those pages in itself: on from it.
            done = std::max(done, s.reached / kPagesAtATime * kPagesAtATime);
            if (done >= s.size) break;
            s.bringingFrom = done;
        }
        const bool brought = self.Blocking([&] { return s.file->Populate(done, kPagesAtATime); });
        // Not brought (a file cut short, say): the digest fetches its pages itself.
        if (!brought) break;
    }
    // From here on the digest lets go of all it has passed.
    const std::lock_guard lock(s.mutex);
    s.bringingFrom = s.size;
}
