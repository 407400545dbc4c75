// SPDX-License-Identifier: MIT
#include "digest/sum_job.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "digest/algorithms/hasher.h"
#include "digest/checksum_list.h"
#include "digest/failure_reason.h"
#include "digest/file_batch.h"
#include "digest/ordered_outcomes.h"
#include "digest/stream_read.h"
#include "digest/tree_walk.h"
#include "platform/os/files.h"
#include "platform/os/process_limits.h"
#include "platform/os/text_encoding.h"

namespace {

using Kind = SumOutcome::Kind;

// What an outcome costs while it waits to be taken: its record and its name.
std::size_t Cost(const std::string& name) { return sizeof(SumOutcome) + name.size(); }

// One place of the walk's order, from the walk until its file is done: a file for the batch, or
// nothing (the place's outcome needed no worker).
struct Slot {
    bool file = false;  // a file not done yet
    std::string name;
    // How it is opened; let go once it is.
    std::shared_ptr<const platform::OpenFolder> folder;
    std::string entry;
    platform::FileIdentity identity;
    bool throughLink = false;
};

// The files the walk gathers before it hands them on together: one lock for many while the
// workers have enough waiting, each at once while they have few (as at the start).
constexpr std::size_t kGathered = 64;

}  // namespace

struct SumJob::State {
    explicit State(SumJobSettings given) : settings(std::move(given)) {}

    const SumJobSettings settings;
    std::atomic<bool> stop{false};  // the batch's: set at a stop and at a failure
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesFound{0};
    // Of every outcome the walk began and the front end has not taken.
    std::atomic<std::size_t> untakenBytes{0};

    // The places from the walk to the workers: the walk, the batch's callbacks and the opens.
    mutable std::mutex placesLock;
    std::condition_variable forWalk;  // room for more, or a stop
    std::deque<Slot> slots;           // from place `firstSlot` on
    std::size_t firstSlot = 0;
    std::size_t nextToHand = 0;       // the place of the next file for a worker, or past it
    std::size_t waitingFiles = 0;     // walked and not yet handed to a worker
    std::size_t waitingLimit = 64;
    std::size_t lastHanded = SIZE_MAX;
    bool walked = false;
    std::atomic<std::size_t> waitingFilesNow{0};  // waitingFiles, for the walk to look at without the lock

    // The outcomes, from the places to the front end.
    std::mutex outcomesLock;
    std::condition_variable forTaker;  // an outcome is ready, or the job ended
    OrderedOutcomes<SumOutcome> held;  // the outcomes behind a file still under way
    std::deque<SumOutcome> ready;      // in the walk's order, not yet taken
    bool ended = false;
    std::exception_ptr failure;  // the first thing unexpected

    // With placesLock held.
    bool HasRoom() const {
        return untakenBytes.load(std::memory_order_relaxed) < settings.waitingBytes && waitingFiles < waitingLimit;
    }

    // With placesLock held: the slots before the next to hand that are done leave.
    void DropDone() {
        while (!slots.empty() && firstSlot < nextToHand && !slots.front().file) {
            slots.pop_front();
            ++firstSlot;
        }
    }

    void Put(std::size_t place, SumOutcome outcome) {
        const std::lock_guard guard(outcomesLock);
        held.Put(place, std::move(outcome));
        const bool wasEmpty = ready.empty();
        held.Release([this](SumOutcome&& next) { ready.push_back(std::move(next)); });
        if (wasEmpty && !ready.empty()) forTaker.notify_one();
    }

    void Fail(std::exception_ptr error) {
        {
            const std::lock_guard guard(outcomesLock);
            if (!failure) failure = std::move(error);
        }
        stop = true;
        WakeWalk();
    }

    bool WalkOver() const {
        const std::lock_guard guard(placesLock);
        return walked || stop;
    }

    void WakeWalk() {
        const std::lock_guard guard(placesLock);
        forWalk.notify_all();
    }
};

namespace {

using State = SumJob::State;

// Standard input or a FIFO, read as it comes on the walk's thread, in its place: its end cannot
// be known beforehand.
SumOutcome StreamOutcome(State& state, const std::string& name) {
    SumOutcome outcome{Kind::Unreadable, name, {}, {}};
    const std::string path = FilePath(state.settings.folder, name);
    std::FILE* stream = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        outcome.reason = std::strerror(errno);
        return outcome;
    }
    Hasher hasher(state.settings.kind);
    static thread_local char buffer[64 * 1024];
    std::size_t count = 0;
    while (!state.stop && (count = ReadStreamPiece(stream, buffer, sizeof buffer)) != 0) {
        hasher.Update({reinterpret_cast<const std::uint8_t*>(buffer), count});
        state.bytesDone.fetch_add(count, std::memory_order_relaxed);
    }
    const bool failed = std::ferror(stream) != 0;
    const int error = errno;
    if (stream == stdin) {
        std::clearerr(stdin);
    } else {
        std::fclose(stream);
    }
    if (failed) {
        outcome.reason = std::strerror(error);
        return outcome;
    }
    outcome.kind = Kind::Digest;
    outcome.digest = hasher.Final();
    return outcome;
}

// The walk, on the job's thread: each item given its place, the files handed on for the batch.
void Walk(State& state, const std::stop_token& stop) {
    const SumJobSettings& settings = state.settings;
    TreeWalk walk({settings.names, settings.folder, settings.walk, settings.readStreams, settings.betweenLookAndOpen});
    std::vector<Slot> gathered;  // the next places, all files
    std::size_t gatheredCost = 0;
    std::uint64_t gatheredSize = 0;
    // With placesLock held.
    const auto handOn = [&] {
        for (Slot& slot : gathered) state.slots.push_back(std::move(slot));
        state.waitingFiles += gathered.size();
        state.waitingFilesNow.store(state.waitingFiles, std::memory_order_relaxed);
        state.untakenBytes += gatheredCost;
        state.bytesFound += gatheredSize;
        gathered.clear();
        gatheredCost = 0;
        gatheredSize = 0;
    };
    std::size_t place = 0;
    for (WalkItem item; !stop.stop_requested() && walk.Next(item);) {
        if (std::find(settings.leaveOut.begin(), settings.leaveOut.end(), item.name) != settings.leaveOut.end()) continue;
        const std::size_t mine = place++;
        if (item.kind == WalkItem::Kind::File) {
            gatheredCost += Cost(item.name);
            gatheredSize += item.size;
            gathered.push_back({true, std::move(item.name), std::move(item.folder), std::move(item.entry), item.identity,
                                item.throughLink});
            if (gathered.size() < kGathered && state.waitingFilesNow.load(std::memory_order_relaxed) >= kGathered) continue;
        }
        {
            std::unique_lock guard(state.placesLock);
            state.forWalk.wait(guard, [&] { return state.stop || state.HasRoom(); });
            if (state.stop) return;
            handOn();
            if (item.kind == WalkItem::Kind::File) continue;
            state.slots.emplace_back();  // a place without a file
            state.untakenBytes += Cost(item.name);
        }
        if (item.kind == WalkItem::Kind::Stream) {
            SumOutcome outcome = StreamOutcome(state, item.name);
            if (!state.stop) state.Put(mine, std::move(outcome));
        } else {
            const Kind kind = item.kind == WalkItem::Kind::Skipped ? Kind::Skipped : Kind::Unreadable;
            state.Put(mine, {kind, std::move(item.name), {}, std::move(item.reason)});
        }
    }
    const std::lock_guard guard(state.placesLock);
    handOn();
    state.walked = true;
}

// The batch's side, called under its lock on any of its threads: as little as can be.
FileBatch::Next NextFile(State& state, std::size_t& id, std::u16string& path) {
    const std::lock_guard guard(state.placesLock);
    if (state.stop) return FileBatch::Next::NoMore;
    for (;; ++state.nextToHand) {
        if (state.nextToHand - state.firstSlot == state.slots.size()) {
            return state.walked ? FileBatch::Next::NoMore : FileBatch::Next::NotYet;
        }
        if (state.slots[state.nextToHand - state.firstSlot].file) break;
    }
    const Slot& slot = state.slots[state.nextToHand - state.firstSlot];
    id = state.lastHanded = state.nextToHand++;
    if (!slot.folder) path = platform::DecodeFileName(FilePath(state.settings.folder, slot.name));
    if (--state.waitingFiles == state.waitingLimit / 2) state.forWalk.notify_one();
    state.waitingFilesNow.store(state.waitingFiles, std::memory_order_relaxed);
    return FileBatch::Next::File;
}

void FileDone(State& state, std::size_t id, const FileBatchResult& result) {
    SumOutcome outcome{Kind::Digest, {}, result.digest, result.reason};
    switch (result.outcome) {
        case FileBatchResult::Outcome::Digest: break;
        case FileBatchResult::Outcome::CannotOpen:
        case FileBatchResult::Outcome::CannotRead: outcome.kind = Kind::Unreadable; break;
        case FileBatchResult::Outcome::Changed: outcome.kind = Kind::Changed; break;
    }
    {
        const std::lock_guard guard(state.placesLock);
        Slot& slot = state.slots[id - state.firstSlot];
        outcome.name = std::move(slot.name);
        slot = Slot{};
        state.DropDone();
    }
    state.Put(id, std::move(outcome));
}

// On a worker, outside the batch's lock, in a call that may be left behind: it holds the state.
std::unique_ptr<platform::ReadOnlyRegularFile> OpenFile(State& state, std::size_t id, const std::u16string& path) {
    std::shared_ptr<const platform::OpenFolder> folder;
    std::string entry;
    platform::FileIdentity identity;
    bool throughLink = false;
    {
        const std::lock_guard guard(state.placesLock);
        Slot& slot = state.slots[id - state.firstSlot];
        folder = std::move(slot.folder);
        entry = std::move(slot.entry);
        identity = slot.identity;
        throughLink = slot.throughLink;
    }
    if (!folder) return std::make_unique<platform::ReadOnlyRegularFile>(path);
    return std::make_unique<platform::ReadOnlyRegularFile>(*folder, entry, identity, throughLink);
}

// The stream's end, after its last outcome if there is one. Nothing may leave it: it runs at
// the end of the job's thread.
void End(State& state, std::optional<SumOutcome> last) noexcept {
    const std::lock_guard guard(state.outcomesLock);
    if (last) {
        try {
            state.ready.push_back(std::move(*last));
        } catch (...) {
        }
    }
    state.ended = true;
    state.forTaker.notify_all();
}

SumOutcome Ending(const std::exception_ptr& failure) noexcept {
    SumOutcome outcome;  // Failed, without the words if there is no memory for them
    try {
        outcome.reason = ReasonOf(failure);
    } catch (...) {
    }
    return outcome;
}

// The job, on its own thread: the batch on a thread of its own, the walk on this one.
void Run(const std::shared_ptr<State>& shared, const std::stop_token& stop) {
    State& state = *shared;
    try {
        platform::RaiseOpenFileLimit();
        // The files waiting for a worker keep their folders open: a few of what may be opened.
        state.waitingLimit = std::clamp<std::size_t>(platform::OpenFilesLeft() / 8, 16, 256);
        FileBatch batch;
        batch.next = [&state](std::size_t& id, std::u16string& path) { return NextFile(state, id, path); };
        batch.done = [&state](std::size_t id, const FileBatchResult& result) { FileDone(state, id, result); };
        batch.kindOf = [&state](std::size_t) { return state.settings.kind; };
        batch.open = [shared](std::size_t id, const std::u16string& path) { return OpenFile(*shared, id, path); };
        batch.bytesDone = &state.bytesDone;
        batch.stop = &state.stop;
        std::jthread digests([&state, &batch] {
            try {
                DigestFileBatch(batch, state.settings.threads);
                // It ends before the walk only when none of its workers could go on (no memory
                // for their lanes): the walk would wait for them for good.
                if (!state.WalkOver()) throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
            } catch (...) {
                state.Fail(std::current_exception());
            }
        });
        try {
            Walk(state, stop);
        } catch (...) {
            state.Fail(std::current_exception());
        }
    } catch (...) {  // no thread for the batch, no memory
        state.Fail(std::current_exception());
    }
    std::optional<SumOutcome> last;
    if (state.failure && !stop.stop_requested()) last = Ending(state.failure);
    End(state, std::move(last));
}

}  // namespace

SumJob::SumJob(SumJobSettings settings) {
    try {
        state_ = std::make_shared<State>(std::move(settings));
        thread_ = std::jthread([state = state_](std::stop_token stop) {
            // The stop reaches the batch's workers through the flag they look at.
            const std::stop_callback toWorkers(stop, [&state] {
                state->stop = true;
                state->WakeWalk();
                const std::lock_guard guard(state->outcomesLock);
                state->forTaker.notify_all();
            });
            Run(state, stop);
        });
    } catch (...) {
        // No memory or no thread: the stream ends at once, with why.
        const std::exception_ptr failure = std::current_exception();
        if (!state_) state_ = std::make_shared<State>(SumJobSettings{});
        End(*state_, Ending(failure));
    }
}

SumJob::~SumJob() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

bool SumJob::Take(std::vector<SumOutcome>& outcomes, std::chrono::milliseconds wait) {
    bool more = true;
    {
        std::unique_lock guard(state_->outcomesLock);
        state_->forTaker.wait_for(guard, wait, [&] { return !state_->ready.empty() || state_->ended; });
        more = !state_->ready.empty() || !state_->ended;
        std::size_t cost = 0;
        for (; !state_->ready.empty(); state_->ready.pop_front()) {
            // The last outcome of a failure came from no place of the walk: it was never counted.
            if (state_->ready.front().kind != Kind::Failed) cost += Cost(state_->ready.front().name);
            outcomes.push_back(std::move(state_->ready.front()));
        }
        state_->untakenBytes -= cost;
    }
    state_->WakeWalk();
    return more;
}

void SumJob::Stop() { thread_.request_stop(); }

void SumJob::Abandon() {
    thread_.request_stop();
    // The thread holds its own share of the state, settings included, nothing of ours: it may
    // outlive this object (a read blocked on a hung mount ends when it ends).
    if (thread_.joinable()) thread_.detach();
}

SumJob::Progress SumJob::Now() const {
    Progress now{state_->bytesDone.load(std::memory_order_relaxed), state_->bytesFound.load(std::memory_order_relaxed),
                 false, {}};
    const std::lock_guard guard(state_->placesLock);
    now.walked = state_->walked;
    const std::size_t last = state_->lastHanded;
    if (last != SIZE_MAX && last >= state_->firstSlot && last - state_->firstSlot < state_->slots.size()) {
        now.current = state_->slots[last - state_->firstSlot].name;
    }
    return now;
}
