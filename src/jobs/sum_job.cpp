// SPDX-License-Identifier: MIT
#include "jobs/sum_job.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "algorithms/hasher.h"
#include "jobs/checksum_list.h"
#include "jobs/failure_reason.h"
#include "jobs/file_batch.h"
#include "jobs/bytes_count.h"
#include "jobs/reorder_buffer.h"
#include "jobs/tree_walk.h"
#include "platform/os/files.h"
#include "platform/os/process_limits.h"
#include "platform/os/text_encoding.h"

namespace {

using Kind = SumOutcome::Kind;

// What an outcome costs while it waits to be taken: its record and its texts.
std::size_t Cost(const SumOutcome& outcome) { return sizeof outcome + outcome.name.size() + outcome.reason.size(); }

// The items the walk gathers before it hands them on together: one lock for many while the
// workers have enough waiting, each at once while they have few (as at the start).
constexpr std::size_t kGathered = 64;

}  // namespace

struct SumJob::State {
    explicit State(SumJobSettings given) : settings(std::move(given)),
          outcomes(settings.waitingBytes, Cost, settings.changed),
          bytesDone(settings.changed) {}

    const SumJobSettings settings;
    ReorderBuffer<SumOutcome> outcomes;
    BytesCount bytesDone;  // its total: the sizes of the files the walk has found so far
    std::atomic<bool> walked{false};
    mutable std::mutex currentLock;
    std::string current;  // the file most lately begun
};

namespace {

using State = SumJob::State;

// The walk, on the job's thread: each item's outcome placed in the walk's order, each file handed
// to the batch's workers, which finish its outcome.
class Walk {
public:
    Walk(const std::shared_ptr<State>& shared, LeavableThread::Self& self, FileBatch& batch)
        : shared_(shared), state_(*shared), self_(self), batch_(batch) {}

    void operator()() {
        const SumJobSettings& settings = state_.settings;
        TreeWalk walk({settings.names, settings.folder, settings.walk, settings.readStreams, settings.betweenLookAndOpen});
        for (WalkItem item; !self_.StopRequested();) {
            // A folder on a hung mount may never answer: the job's thread may be left there.
            bool more = false;
            self_.Blocking([&] { more = walk.Next(item); });
            if (!more) break;
            if (std::find(settings.leaveOut.begin(), settings.leaveOut.end(), item.name) != settings.leaveOut.end()) continue;
            if (!Room()) return;
            switch (item.kind) {
                case WalkItem::Kind::File: KeepFile(std::move(item)); break;
                case WalkItem::Kind::Stream: {
                    // Read as it comes, in its place: its end cannot be known beforehand. The
                    // files before it go on meanwhile.
                    if (!Hand()) return;
                    SumOutcome outcome = StreamOutcome(item.name);
                    if (self_.StopRequested()) return;
                    Keep(std::move(outcome));
                    break;
                }
                case WalkItem::Kind::Skipped: Keep({Kind::Skipped, std::move(item.name), {}, {}}); break;
                case WalkItem::Kind::Unreadable: Keep({Kind::Unreadable, std::move(item.name), {}, std::move(item.reason)}); break;
            }
            if ((batch_.Waiting() < kGathered || read_.size() >= kGathered) && !Hand()) return;
        }
        Hand();
    }

private:
    // Waits while too much waits for the front end already, what was walked handed on first.
    // False after a stop.
    bool Room() {
        if (state_.outcomes.HasRoom(readBytes_)) return true;
        if (!Hand()) return false;
        return state_.outcomes.WaitForRoom(self_.Stop());
    }

    // An outcome walked, kept until the next Hand places it in the order.
    void Keep(SumOutcome outcome, bool finished = true) {
        readBytes_ += Cost(outcome);
        readFinished_.push_back(finished);
        read_.push_back(std::move(outcome));
    }

    // A file: opened by the worker that takes it, relative to its folder as the walk found it.
    void KeepFile(WalkItem item) {
        readSize_ += item.size;
        FileBatchFile file;
        file.id = read_.size();
        file.kind = state_.settings.kind;
        file.open = [state = shared_, name = item.name, folder = std::move(item.folder), entry = std::move(item.entry),
                     identity = item.identity, throughLink = item.throughLink] {
            {
                const std::lock_guard guard(state->currentLock);
                state->current = name;
            }
            if (state->settings.changed) state->settings.changed();  // a stalled open shows its name
            if (!folder) {
                return std::make_unique<platform::ReadOnlyRegularFile>(
                    platform::DecodeFileName(FilePath(state->settings.folder, name)));
            }
            return std::make_unique<platform::ReadOnlyRegularFile>(*folder, entry, identity, throughLink);
        };
        readFiles_.push_back(std::move(file));
        Keep({Kind::Digest, std::move(item.name), {}, {}}, false);
    }

    // What was walked goes on: its outcomes into the order, all with one lock, and its files to
    // the workers. False after a stop.
    bool Hand() {
        if (!read_.empty()) {
            const std::size_t first = state_.outcomes.Place(read_, readFinished_);
            for (FileBatchFile& file : readFiles_) file.id += first;
            state_.bytesDone.AddToTotal(readSize_);
            read_.clear();
            readFinished_.clear();
            readBytes_ = 0;
            readSize_ = 0;
        }
        if (readFiles_.empty()) return !self_.StopRequested();
        return batch_.Add(readFiles_);
    }

    // Standard input, or a FIFO or device named, read to its end on this thread.
    SumOutcome StreamOutcome(const std::string& name) {
        SumOutcome outcome{Kind::Unreadable, name, {}, {}};
        try {
            std::unique_ptr<platform::ReadOnlyStream> stream;
            self_.Blocking([&] {  // a FIFO waits for its writer
                stream = name == "-" && state_.settings.readStreams
                             ? std::make_unique<platform::ReadOnlyStream>(platform::ReadOnlyStream::StandardInput{})
                             : std::make_unique<platform::ReadOnlyStream>(
                                   platform::DecodeFileName(FilePath(state_.settings.folder, name)));
            });
            Hasher hasher(state_.settings.kind);
            std::unique_ptr<char[]> piece(new char[kPiece]);
            for (std::size_t count = 0; !self_.StopRequested();) {
                self_.Blocking([&] { count = stream->Read(piece.get(), kPiece); });
                if (count == 0) break;
                hasher.Update({reinterpret_cast<const std::uint8_t*>(piece.get()), count});
                state_.bytesDone.Add(count);
            }
            outcome.kind = Kind::Digest;
            outcome.digest = hasher.Final();
        } catch (const platform::EFileError& error) {
            outcome.reason = error.reason();
        } catch (const DigestUnavailable& error) {  // as for a file of that algorithm: this name fails
            outcome.reason = error.what();
        }
        return outcome;
    }

    static constexpr std::size_t kPiece = 64 * 1024;

    const std::shared_ptr<State>& shared_;
    State& state_;
    LeavableThread::Self& self_;
    FileBatch& batch_;
    // Walked since the last Hand: the outcomes, which of them are finished, their cost, the files
    // to digest (numbered by their outcome's index here until Hand) and their sizes.
    std::vector<SumOutcome> read_;
    std::vector<bool> readFinished_;
    std::size_t readBytes_ = 0;
    std::vector<FileBatchFile> readFiles_;
    std::uint64_t readSize_ = 0;
};

SumOutcome Ending(const std::exception_ptr& failure) noexcept {
    SumOutcome outcome;  // Failed, without the words if there is no memory for them
    try {
        outcome.reason = ReasonOf(failure);
    } catch (...) {
    }
    return outcome;
}

// The job, on its own thread: the walk on this one, the digests on the batch's workers.
void Run(const std::shared_ptr<State>& shared, LeavableThread::Self& self) {
    State& state = *shared;
    std::exception_ptr failure;
    try {
        platform::RaiseOpenFileLimit();
        // The files waiting for a worker keep their folders open: a few of what may be opened.
        const std::size_t waiting = std::clamp<std::size_t>(platform::OpenFilesLeft() / 8, 16, 256);
        std::vector<std::size_t> places;  // the batch's calls never overlap
        FileBatch batch(
            [&state, &places](std::span<const FileBatchResult> results) {
                places.clear();
                for (const FileBatchResult& result : results) places.push_back(result.id);
                state.outcomes.Finish(places, [&results](std::size_t i, SumOutcome& outcome) {
                    const FileBatchResult& result = results[i];
                    outcome.digest = result.digest;
                    outcome.reason = result.reason;
                    switch (result.outcome) {
                        case FileBatchResult::Outcome::Digest: outcome.kind = Kind::Digest; break;
                        case FileBatchResult::Outcome::CannotOpen:
                        case FileBatchResult::Outcome::CannotRead: outcome.kind = Kind::Unreadable; break;
                        case FileBatchResult::Outcome::Changed: outcome.kind = Kind::Changed; break;
                    }
                });
            },
            self.Stop(), &state.bytesDone, state.settings.threads, waiting);
        // A walk that cannot go on ends the stream, after the outcomes of what was walked.
        try {
            Walk(shared, self, batch)();
            state.walked = true;
            if (state.settings.changed) state.settings.changed();  // the whole size is known
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        batch.Finish();
    } catch (const LeavableThread::LeftBehind&) {
        throw;
    } catch (...) {  // no memory, a thread that could not start, a failure the batch gave back
        if (!failure) failure = std::current_exception();
    }
    std::optional<SumOutcome> last;
    if (failure && !self.StopRequested()) last = Ending(failure);
    state.outcomes.End(std::move(last));
}

}  // namespace

SumJob::SumJob(SumJobSettings settings) {
    const std::function<void()> changed = settings.changed;  // for the end told below
    try {
        state_ = std::make_shared<State>(std::move(settings));
        // The thread holds its own share of the state, settings included, nothing of ours: it may
        // outlive this object, left inside a read.
        thread_ = LeavableThread(stop_.get_token(), [state = state_](LeavableThread::Self& self) { Run(state, self); });
    } catch (...) {
        // No memory or no thread: the stream ends at once, with why.
        const std::exception_ptr failure = std::current_exception();
        if (!state_) {
            SumJobSettings none;
            none.changed = changed;
            state_ = std::make_shared<State>(std::move(none));
        }
        state_->outcomes.End(Ending(failure));
    }
}

SumJob::~SumJob() { Abandon(); }

bool SumJob::Take(std::vector<SumOutcome>& outcomes, std::chrono::milliseconds wait) {
    return state_->outcomes.Take(outcomes, wait);
}

void SumJob::Stop() { stop_.request_stop(); }

void SumJob::Abandon() {
    stop_.request_stop();
    thread_.Finish();
}

SumJob::Progress SumJob::Now() const {
    Progress now{state_->bytesDone.Done(), state_->bytesDone.Total(),
                 state_->walked.load(std::memory_order_relaxed), {}};
    const std::lock_guard guard(state_->currentLock);
    now.current = state_->current;
    return now;
}
