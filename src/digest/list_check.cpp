// SPDX-License-Identifier: MIT
#include "digest/list_check.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "digest/algorithms/hasher.h"
#include "digest/checksum_list.h"
#include "digest/failure_reason.h"
#include "digest/file_batch.h"
#include "digest/md5.h"
#include "digest/stream_read.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"

struct ListCheck::State {
    std::mutex lock;
    std::condition_variable changed;  // an outcome is ready, one was taken, or the check ended
    std::deque<ListOutcome> ready;    // in the list's order, not yet taken
    std::size_t readyBytes = 0;
    bool ended = false;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> bytesDone{0};
};

namespace {

// How the list's lines say their algorithms: as cksum -a has it, or the tags, the list's name
// and the digits' length.
ListAlgorithms AlgorithmsOf(const ListCheckSettings& settings) {
    if (settings.algorithm) return {settings.algorithm, true, std::nullopt};
    const bool named = settings.source != ListCheckSettings::Source::StandardInput;
    return {std::nullopt, false, named ? AlgorithmOfListName(settings.listName) : std::nullopt};
}

using Kind = ListOutcome::Kind;

// What an outcome costs while it waits: its texts and its record.
std::size_t Cost(const ListOutcome& outcome) { return sizeof outcome + outcome.name.size() + outcome.reason.size(); }

// The list's bytes, whatever kind of source it is.
class ListBytes {
public:
    explicit ListBytes(const ListCheckSettings& settings) : given_(settings.reader) {
        if (given_) return;
        const std::u16string path = platform::DecodeFileName(settings.listName);
        switch (settings.source) {
            case ListCheckSettings::Source::StandardInput: break;
            case ListCheckSettings::Source::NamedOnCommandLine:
                stream_ = std::make_unique<platform::ReadOnlyStream>(path);
                break;
            case ListCheckSettings::Source::RegularFileOnly:
                file_ = std::make_unique<platform::ReadOnlyRegularFile>(path);
                break;
        }
    }

    LineSource::Reader Reader() {
        return [this](char* buffer, std::size_t size) -> std::size_t {
            if (given_) return given_(buffer, size);
            if (file_) return file_->Read(buffer, size);
            if (stream_) return stream_->Read(buffer, size);
            const std::size_t count = ReadStreamPiece(stdin, buffer, size);
            if (count == 0 && std::ferror(stdin)) {
                const int error = errno;
                std::clearerr(stdin);
                throw platform::EReadError(u"-", std::strerror(error));
            }
            return count;
        };
    }

private:
    const std::function<std::size_t(char*, std::size_t)> given_;
    std::unique_ptr<platform::ReadOnlyRegularFile> file_;
    std::unique_ptr<platform::ReadOnlyStream> stream_;
};

// The outcome that ends the stream for an exception.
ListOutcome Ending(const ListCheckSettings& settings, std::exception_ptr error) {
    ListOutcome outcome;
    try {
        std::rethrow_exception(error);
    } catch (const platform::EFileError& fileError) {
        outcome.kind = Kind::ListUnreadable;
        outcome.reason = fileError.reason();
        if (settings.source == ListCheckSettings::Source::RegularFileOnly &&
            fileError.operation() == platform::EFileError::Operation::Open && !fileError.fileMissing()) {
            const platform::FileKind kind = platform::KindOfFile(platform::DecodeFileName(settings.listName));
            if (kind == platform::FileKind::Folder || kind == platform::FileKind::Special) outcome.kind = Kind::ListNotAFile;
        }
    } catch (...) {
        // In the system's words ("Cannot allocate memory"), never an exception's name.
        outcome.kind = Kind::Failed;
        outcome.reason = ReasonOf(error);
    }
    return outcome;
}

// The stream's end, after its last outcome if there is one. Nothing may leave it: it runs at
// the end of the core's thread.
void End(ListCheck::State& state, std::optional<ListOutcome> last) noexcept {
    const std::lock_guard guard(state.lock);
    if (last) {
        try {
            state.ready.push_back(std::move(*last));
            state.readyBytes += Cost(state.ready.back());
        } catch (...) {
        }
    }
    state.ended = true;
    state.changed.notify_all();
}

// One run of the check, on the core's thread.
class Run {
public:
    Run(ListCheck::State& state, const ListCheckSettings& settings, std::stop_token stop)
        : state_(state), settings_(settings), stop_(std::move(stop)) {}

    void operator()() {
        std::optional<ListOutcome> last;
        try {
            if (settings_.announce) Announce();
            if (!Stopped()) Check();
        } catch (...) {
            failure_ = std::current_exception();
        }
        try {
            if (failure_ && !Stopped()) last = Ending(settings_, failure_);
        } catch (...) {
            last = ListOutcome{};  // Failed, without the words there was no memory for
        }
        End(state_, std::move(last));
    }

private:
    bool Stopped() const { return stop_.stop_requested(); }

    // Hands an outcome to the front end, waiting while too much waits already.
    void Publish(ListOutcome outcome) {
        std::unique_lock guard(state_.lock);
        state_.changed.wait(guard, [&] { return Stopped() || state_.readyBytes < settings_.waitingBytes; });
        state_.readyBytes += Cost(outcome);
        state_.ready.push_back(std::move(outcome));
        state_.changed.notify_all();
    }

    bool IsEntry(const std::string& name) const {
        // "-" on a list read from standard input would be standard input itself: improper, as
        // md5sum has it.
        return !(settings_.source == ListCheckSettings::Source::StandardInput && name == "-");
    }

    // Every entry with its size, and every improper line, before any digest.
    void Announce() {
        ListBytes bytes(settings_);
        ChecksumListReader reader(settings_.listName, bytes.Reader(), AlgorithmsOf(settings_));
        std::size_t entry = 0;
        for (ChecksumLine line; !Stopped() && reader.Next(line);) {
            if (line.kind == ChecksumLine::Kind::Improper || !IsEntry(line.name)) {
                Publish(ImproperOutcome(line, reader));
                continue;
            }
            ListOutcome listed{Kind::Listed, entry++, reader.LineNumber(), std::move(line.name), {}, 0, line.algorithm};
            // Its size from a stat of the name: no open for each of a million entries.
            listed.size = platform::DescribePath(platform::DecodeFileName(FilePath(settings_.folder, listed.name))).size;
            Publish(std::move(listed));
        }
        announced_ = true;
    }

    void Check() {
        bytes_ = std::make_unique<ListBytes>(settings_);
        reader_ = std::make_unique<ChecksumListReader>(settings_.listName, bytes_->Reader(), AlgorithmsOf(settings_));
        FileBatch batch;
        batch.next = [this](std::size_t& id, std::u16string& path) { return Next(id, path); };
        batch.kindOf = [this](std::size_t id) { return expected_[id].algorithm; };
        batch.done = [this](std::size_t id, const FileBatchResult& result) { Done(id, result); };
        batch.bytesDone = &state_.bytesDone;
        batch.stop = &state_.stop;
        DigestFileBatch(batch, settings_.threads);
        if (!failure_ && !Stopped()) Release();
    }

    // Called under the batch's lock, on any of its threads: nothing may leave it as an exception.
    FileBatch::Next Next(std::size_t& id, std::u16string& path) {
        if (failure_ || Stopped()) return FileBatch::Next::NoMore;
        try {
            for (;;) {
                if (Waiting() >= settings_.waitingBytes) return FileBatch::Next::NotYet;
                ChecksumLine line;
                if (!reader_->Next(line)) {
                    Release();
                    return FileBatch::Next::NoMore;
                }
                if (line.kind == ChecksumLine::Kind::Improper || !IsEntry(line.name)) {
                    // Told once: already, when the entries were announced.
                    if (!announced_) Hold(ImproperOutcome(line, *reader_), true);
                    continue;
                }
                ListOutcome outcome{Kind::Improper, entries_, reader_->LineNumber(), std::move(line.name), {}, 0, line.algorithm};
                ++entries_;
                if (settings_.dashIsStandardInput && outcome.name == "-") {
                    // Rare, and as md5sum does it: read at once, in its place (later ones find
                    // standard input at its end).
                    DigestStandardInput(outcome, line.algorithm, line.expected);
                    Hold(std::move(outcome), true);
                    continue;
                }
                expected_[next_] = {line.algorithm, line.expected};
                path = platform::DecodeFileName(FilePath(settings_.folder, outcome.name));
                id = next_;
                Hold(std::move(outcome), false);
                return FileBatch::Next::File;
            }
        } catch (...) {
            failure_ = std::current_exception();
            return FileBatch::Next::NoMore;
        }
    }

    void DigestStandardInput(ListOutcome& outcome, DigestKind kind, const Digest& expected) {
        Hasher hasher(kind);
        char piece[65536];
        std::size_t count;
        while ((count = ReadStreamPiece(stdin, piece, sizeof piece)) != 0) {
            hasher.Update({reinterpret_cast<const std::uint8_t*>(piece), count});
            state_.bytesDone += count;
        }
        const int error = std::ferror(stdin) ? errno : 0;
        std::clearerr(stdin);
        if (error != 0) {
            outcome.kind = Kind::Unreadable;
            outcome.reason = std::strerror(error);
            return;
        }
        outcome.kind = hasher.Final() == expected ? Kind::Ok : Kind::WrongDigest;
    }

    // An improper line, as it stands, with the algorithm a warning about it names.
    static ListOutcome ImproperOutcome(const ChecksumLine& line, const ChecksumListReader& reader) {
        ListOutcome outcome{Kind::Improper, 0, reader.LineNumber(), reader.LineText(), {}, 0, line.algorithm};
        outcome.ambiguous = line.ambiguous;
        return outcome;
    }

    void Done(std::size_t id, const FileBatchResult& result) {
        try {
            auto held = held_.find(id);
            ListOutcome& outcome = held->second.outcome;
            switch (result.outcome) {
                case FileBatchResult::Outcome::Digest:
                    outcome.kind = result.digest == expected_[id].digest ? Kind::Ok : Kind::WrongDigest;
                    break;
                case FileBatchResult::Outcome::CannotOpen:
                    outcome.kind = result.missing ? Kind::Missing : Kind::Unreadable;
                    break;
                case FileBatchResult::Outcome::CannotRead: outcome.kind = Kind::Unreadable; break;
                case FileBatchResult::Outcome::Changed: outcome.kind = Kind::Changed; break;
            }
            outcome.reason = result.reason;
            held->second.finished = true;
            heldBytes_ += outcome.reason.size();
            expected_.erase(id);
            Release();
        } catch (...) {
            failure_ = std::current_exception();
            state_.stop = true;
        }
    }

    std::size_t Waiting() {
        const std::lock_guard guard(state_.lock);
        return state_.readyBytes + heldBytes_;
    }

    // An outcome in its place in the list's order; `finished` when it needs no digest.
    void Hold(ListOutcome outcome, bool finished) {
        heldBytes_ += Cost(outcome);
        held_.emplace(next_++, Held{std::move(outcome), finished});
        Release();
    }

    // Hands over the outcomes that are next in the list's order and finished.
    void Release() {
        std::vector<ListOutcome> going;
        for (auto first = held_.begin(); first != held_.end() && first->first == released_ && first->second.finished;
             first = held_.begin()) {
            heldBytes_ -= Cost(first->second.outcome);
            going.push_back(std::move(first->second.outcome));
            held_.erase(first);
            ++released_;
        }
        if (going.empty()) return;
        const std::lock_guard guard(state_.lock);
        for (ListOutcome& outcome : going) {
            state_.readyBytes += Cost(outcome);
            state_.ready.push_back(std::move(outcome));
        }
        state_.changed.notify_all();
    }

    struct Held {
        ListOutcome outcome;
        bool finished;
    };

    ListCheck::State& state_;
    const ListCheckSettings& settings_;
    const std::stop_token stop_;
    std::unique_ptr<ListBytes> bytes_;
    std::unique_ptr<ChecksumListReader> reader_;
    bool announced_ = false;
    std::size_t entries_ = 0;
    std::size_t next_ = 0;      // the place of the next outcome in the list's order
    std::size_t released_ = 0;  // the place of the next to be handed over
    std::map<std::size_t, Held> held_;
    struct Expected {
        DigestKind algorithm;
        Digest digest;
    };
    std::map<std::size_t, Expected> expected_;
    std::size_t heldBytes_ = 0;
    std::exception_ptr failure_;
};

}  // namespace

ListCheck::ListCheck(ListCheckSettings settings) : state_(std::make_shared<State>()) {
    try {
        StartThread(settings);
    } catch (...) {
        // No thread (std::system_error): the stream ends at once, with why.
        End(*state_, Ending(settings, std::current_exception()));
    }
}

void ListCheck::StartThread(const ListCheckSettings& settings) {
    thread_ = std::jthread([state = state_, settings](std::stop_token stop) {
        // The stop reaches the batch's workers through the flag they look at.
        const std::stop_callback toWorkers(stop, [&state] {
            state->stop = true;
            const std::lock_guard guard(state->lock);
            state->changed.notify_all();
        });
        Run(*state, settings, stop)();
    });
}

ListCheck::~ListCheck() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

bool ListCheck::Take(std::vector<ListOutcome>& outcomes, std::chrono::milliseconds wait) {
    std::unique_lock guard(state_->lock);
    state_->changed.wait_for(guard, wait, [&] { return !state_->ready.empty() || state_->ended; });
    const bool more = !state_->ready.empty() || !state_->ended;
    while (!state_->ready.empty()) {
        state_->readyBytes -= Cost(state_->ready.front());
        outcomes.push_back(std::move(state_->ready.front()));
        state_->ready.pop_front();
    }
    state_->changed.notify_all();
    return more;
}

void ListCheck::Stop() { thread_.request_stop(); }

void ListCheck::Abandon() {
    thread_.request_stop();
    // The thread holds its own share of the state and a copy of the settings, nothing of ours:
    // it may outlive this object (a read blocked on a hung mount ends when it ends).
    if (thread_.joinable()) thread_.detach();
}

std::uint64_t ListCheck::BytesDone() const { return state_->bytesDone.load(std::memory_order_relaxed); }
