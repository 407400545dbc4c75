// SPDX-License-Identifier: MIT
#include "digest/read_ahead.h"

ReadAhead::ReadAhead(platform::ReadOnlyRegularFile& file, bool withSizes)
    : file_(file), withSizes_(withSizes), reader_([this] { Read(); }) {}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The flag is looked at only between pieces, so a read under way finishes first; joining keeps
    // the slots alive until then.
    reader_.join();
}

void ReadAhead::Read() {
    for (;;) {
        int slotIndex = 0;
        {
            std::unique_lock lock(mutex_);
            // The count includes the piece the caller still holds, so a full ring makes the reader
            // wait instead of overwriting bytes in use.
            changed_.wait(lock, [this] { return stopping_ || filled_ < kSlots; });
            if (stopping_) return;
            slotIndex = nextToRead_;
        }
        // The slot is the reader's alone until it is counted as filled.
        Slot& slot = slots_[slotIndex];
        slot.error = nullptr;
        slot.count = 0;
        try {
            slot.count = file_.Read(slot.bytes.get(), kPieceSize);
            slot.sizeAfter = withSizes_ ? file_.Size() : 0;
        } catch (...) {
            slot.error = std::current_exception();
        }
        // An empty or failed piece is still counted as filled, so that Next delivers it before the
        // thread's end shows. Next must not be called again after it: no slot would be filled any
        // more and the wait would not end.
        const bool last = slot.count == 0 || slot.error;
        {
            const std::lock_guard lock(mutex_);
            ++filled_;
            nextToRead_ = (nextToRead_ + 1) % kSlots;
        }
        changed_.notify_all();
        if (last) return;
    }
}

ReadAhead::Piece ReadAhead::Next() {
    std::unique_lock lock(mutex_);
    // The piece handed out last time is done with: its slot can be read into again.
    if (handedOut_) {
        --filled_;
        handedOut_ = false;
        changed_.notify_all();
    }
    changed_.wait(lock, [this] { return filled_ > 0; });
    Slot& slot = slots_[nextToTake_];
    nextToTake_ = (nextToTake_ + 1) % kSlots;
    handedOut_ = true;
    // A failure surfaces here in file order, after the good pieces read before it.
    if (slot.error) std::rethrow_exception(slot.error);
    return {slot.bytes.get(), slot.count, slot.sizeAfter};
}
