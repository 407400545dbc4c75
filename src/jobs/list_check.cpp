// SPDX-License-Identifier: MIT
#include "jobs/list_check.h"

#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <utility>

#include "algorithms/hasher.h"
#include "engine/md5.h"
#include "jobs/bytes_count.h"
#include "jobs/checksum_list.h"
#include "jobs/failure_reason.h"
#include "jobs/file_batch.h"
#include "jobs/list_text.h"
#include "jobs/reorder_buffer.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/os/text_encoding.h"

namespace {

using Kind = ListOutcome::Kind;

// What an outcome costs while it waits: its texts and its record.
std::size_t Cost(const ListOutcome& outcome) { return sizeof outcome + outcome.name.size() + outcome.reason.size(); }

}  // namespace

struct ListCheck::State {
    explicit State(const ListCheckSettings& settings)
        : outcomes(settings.waitingBytes, Cost, settings.changed), bytesDone(settings.changed) {}

    ReorderBuffer<ListOutcome> outcomes;
    BytesCount bytesDone;
};

namespace {

// How the list's lines say their algorithms: as cksum -a has it, or the tags, the list's name
// and the digits' length.
ListAlgorithms AlgorithmsOf(const ListCheckSettings& settings) {
    if (settings.algorithm) return {settings.algorithm, true, std::nullopt};
    const bool named = settings.source != ListCheckSettings::Source::StandardInput;
    return {std::nullopt, false, named ? AlgorithmOfListName(settings.listName) : std::nullopt};
}

// The list's bytes, whatever kind of source it is, each read giving what the source has at once
// (a pipe's lines as they come). Every open and read may block for good (a FIFO without a writer,
// a hung mount): the check's thread may be left there.
class ListBytes {
public:
    ListBytes(const ListCheckSettings& settings, LeavableThread::Self& self) : settings_(settings), self_(self) {
        if (settings.reader) return;
        const std::u16string path = platform::DecodeFileName(settings.listName);
        self_.Blocking([&] {
            switch (settings.source) {
                case ListCheckSettings::Source::StandardInput:
                    stream_ = std::make_unique<platform::ReadOnlyStream>(platform::ReadOnlyStream::StandardInput{});
                    break;
                case ListCheckSettings::Source::NamedOnCommandLine:
                    stream_ = std::make_unique<platform::ReadOnlyStream>(path);
                    break;
                case ListCheckSettings::Source::RegularFileOnly:
                    file_ = std::make_unique<platform::ReadOnlyRegularFile>(path);
                    break;
            }
        });
    }

    std::size_t Read(char* buffer, std::size_t size) {
        std::size_t count = 0;
        self_.Blocking([&] {
            if (settings_.reader) {
                count = settings_.reader(buffer, size);
            } else if (file_) {
                count = file_->Read(buffer, size);
            } else {
                count = stream_->Read(buffer, size);
            }
        });
        return count;
    }

private:
    const ListCheckSettings& settings_;
    LeavableThread::Self& self_;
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

// One run of the check, on the check's thread: it reads the list and hands its files to the
// batch's workers, which finish their outcomes.
class Run {
public:
    Run(ListCheck::State& state, const ListCheckSettings& settings, LeavableThread::Self& self)
        : state_(state), settings_(settings), self_(self) {}

    void operator()() {
        std::optional<ListOutcome> last;
        try {
            if (settings_.announce) Announce();
            if (!Stopped()) Check();
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (...) {
            failure_ = std::current_exception();
        }
        try {
            if (failure_ && !Stopped()) last = Ending(settings_, failure_);
        } catch (...) {
            last = ListOutcome{};  // Failed, without the words there was no memory for
        }
        state_.outcomes.End(std::move(last));
    }

private:
    bool Stopped() const { return self_.StopRequested(); }

    bool IsEntry(const std::string& name) const {
        // "-" on a list read from standard input would be standard input itself: improper, as
        // md5sum has it.
        return !(settings_.source == ListCheckSettings::Source::StandardInput && name == "-");
    }

    // Waits while too much waits for the front end already, what was read handed on first (the
    // outcomes at the front may wait for its files). False after a stop.
    bool Room() {
        if (state_.outcomes.HasRoom(readBytes_)) return true;
        if (!Hand()) return false;
        return state_.outcomes.WaitForRoom(self_.Stop());
    }

    // An outcome read from the list, kept until the next Hand places it in the order: finished,
    // or to be finished by the digest of the file at `path`.
    void Keep(ListOutcome outcome) {
        readBytes_ += Cost(outcome);
        readFinished_.push_back(true);
        read_.push_back(std::move(outcome));
    }
    void Keep(ListOutcome outcome, std::u16string path) {
        readFiles_.push_back({read_.size(), std::move(path), outcome.algorithm, {}});
        Keep(std::move(outcome));
        readFinished_.back() = false;
    }

    // What was read goes on: its outcomes into the order, all with one lock, and their files to
    // the workers. False after a stop.
    bool Hand() {
        if (!read_.empty()) {
            const std::size_t first = state_.outcomes.Place(read_, readFinished_);
            for (FileBatchFile& file : readFiles_) file.id += first;
            read_.clear();
            readFinished_.clear();
            readBytes_ = 0;
        }
        if (readFiles_.empty()) return !Stopped();
        return batch_->Add(readFiles_);
    }

    // Every entry with its size, and every improper line, before any digest.
    void Announce() {
        ListBytes bytes(settings_, self_);
        // The rows so far go to the front end before each read of the list.
        ChecksumListReader reader(
            settings_.listName,
            TextOfList([this, &bytes](char* buffer, std::size_t size) { return Hand() ? bytes.Read(buffer, size) : 0; }),
            AlgorithmsOf(settings_));
        std::size_t entry = 0;
        for (ChecksumLine line; !Stopped() && reader.Next(line);) {
            if (!Room()) return;
            if (line.kind == ChecksumLine::Kind::Improper || !IsEntry(line.name)) {
                Keep(ImproperOutcome(line, reader));
                continue;
            }
            ListOutcome listed{Kind::Listed, entry++, reader.LineNumber(), std::move(line.name), {}, 0, line.expected, line.algorithm};
            // Its size from a stat of the name: no open for each of a million entries.
            const std::u16string path = platform::DecodeFileName(FilePath(settings_.folder, listed.name));
            self_.Blocking([&] { listed.size = platform::DescribePath(path).size; });
            state_.bytesDone.AddToTotal(listed.size);
            Keep(std::move(listed));
        }
        if (Stopped()) return;
        Keep({Kind::AllListed, 0, 0, {}, {}, 0, {}, {}, false});
        Hand();
        announced_ = true;
    }

    void Check() {
        ListBytes bytes(settings_, self_);
        FileBatch batch([this](std::span<const FileBatchResult> results) { Done(results); }, self_.Stop(),
                        &state_.bytesDone, settings_.threads);
        batch_ = &batch;
        // What the list has so far goes to the workers before the next read, which may wait
        // for a pipe's next line.
        ChecksumListReader reader(
            settings_.listName,
            TextOfList([this, &bytes](char* buffer, std::size_t size) { return Hand() ? bytes.Read(buffer, size) : 0; }),
            AlgorithmsOf(settings_));
        // A list that cannot be read on ends the stream, after the outcomes of what was read.
        std::exception_ptr readFailure;
        try {
            ReadLines(reader);
            Hand();
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (...) {
            readFailure = std::current_exception();
        }
        batch.Finish();
        batch_ = nullptr;
        if (readFailure) std::rethrow_exception(readFailure);
    }

    void ReadLines(ChecksumListReader& reader) {
        std::size_t entries = 0;
        for (ChecksumLine line; !Stopped() && reader.Next(line);) {
            if (!Room()) break;
            // An entry's kind comes with its digest (Done).
            if (line.kind == ChecksumLine::Kind::Improper || !IsEntry(line.name)) {
                // Told once: already, when the entries were announced.
                if (!announced_) Keep(ImproperOutcome(line, reader));
                continue;
            }
            ListOutcome outcome{Kind::Improper, entries, reader.LineNumber(), std::move(line.name), {}, 0, line.expected, line.algorithm};
            ++entries;
            if (settings_.dashIsStandardInput && outcome.name == "-") {
                // Rare, and as md5sum does it: read at once, in its place (later ones find
                // standard input at its end). The files before it go on meanwhile.
                if (!Hand()) break;
                DigestStandardInput(outcome);
                if (!Stopped()) Keep(std::move(outcome));
                continue;
            }
            std::u16string path = platform::DecodeFileName(FilePath(settings_.folder, outcome.name));
            Keep(std::move(outcome), std::move(path));
        }
    }

    void DigestStandardInput(ListOutcome& outcome) {
        platform::ReadOnlyStream input(platform::ReadOnlyStream::StandardInput{});
        std::optional<Hasher> hasher;
        try {
            hasher.emplace(outcome.algorithm);
        } catch (const DigestUnavailable& error) {  // as for a file of that algorithm: this entry fails
            outcome.kind = Kind::Unreadable;
            outcome.reason = error.what();
            return;
        }
        std::unique_ptr<char[]> piece(new char[kPiece]);
        try {
            for (std::size_t count = 0; !Stopped();) {
                self_.Blocking([&] { count = input.Read(piece.get(), kPiece); });
                if (count == 0) break;
                hasher->Update({reinterpret_cast<const std::uint8_t*>(piece.get()), count});
                state_.bytesDone.Add(count);
            }
        } catch (const platform::EFileError& error) {
            outcome.kind = Kind::Unreadable;
            outcome.reason = error.reason();
            return;
        }
        outcome.kind = hasher->Final() == outcome.expected ? Kind::Ok : Kind::WrongDigest;
    }

    // An improper line, as it stands, with the algorithm a warning about it names.
    static ListOutcome ImproperOutcome(const ChecksumLine& line, const ChecksumListReader& reader) {
        ListOutcome outcome{Kind::Improper, 0, reader.LineNumber(), reader.LineText(), {}, 0, {}, line.algorithm};
        outcome.ambiguous = line.ambiguous;
        return outcome;
    }

    // On a worker's thread, the calls one after another.
    void Done(std::span<const FileBatchResult> results) {
        places_.clear();
        for (const FileBatchResult& result : results) places_.push_back(result.id);
        state_.outcomes.Finish(places_, [&results](std::size_t i, ListOutcome& outcome) {
            const FileBatchResult& result = results[i];
            switch (result.outcome) {
                case FileBatchResult::Outcome::Digest:
                    outcome.kind = result.digest == outcome.expected ? Kind::Ok : Kind::WrongDigest;
                    break;
                case FileBatchResult::Outcome::CannotOpen:
                    outcome.kind = result.missing ? Kind::Missing : Kind::Unreadable;
                    break;
                case FileBatchResult::Outcome::CannotRead: outcome.kind = Kind::Unreadable; break;
                case FileBatchResult::Outcome::Changed: outcome.kind = Kind::Changed; break;
            }
            outcome.reason = result.reason;
        });
    }

    static constexpr std::size_t kPiece = 64 * 1024;

    ListCheck::State& state_;
    const ListCheckSettings& settings_;
    LeavableThread::Self& self_;
    FileBatch* batch_ = nullptr;
    // Read from the list since the last Hand: the outcomes, which of them are finished, their
    // cost, and the files to digest (numbered by their outcome's index here until Hand).
    std::vector<ListOutcome> read_;
    std::vector<bool> readFinished_;
    std::size_t readBytes_ = 0;
    std::vector<FileBatchFile> readFiles_;
    std::vector<std::size_t> places_;  // Done's, kept for its next call
    bool announced_ = false;
    std::exception_ptr failure_;
};

}  // namespace

ListCheck::ListCheck(ListCheckSettings settings) : state_(std::make_shared<State>(settings)) {
    try {
        // The thread holds its own share of the state and a copy of the settings, nothing of ours:
        // it may outlive this object, left inside a read.
        thread_ = LeavableThread(stop_.get_token(), [state = state_, settings](LeavableThread::Self& self) {
            Run(*state, settings, self)();
        });
    } catch (...) {
        // No thread (std::system_error): the stream ends at once, with why.
        state_->outcomes.End(Ending(settings, std::current_exception()));
    }
}

ListCheck::~ListCheck() { Abandon(); }

bool ListCheck::Take(std::vector<ListOutcome>& outcomes) { return state_->outcomes.Take(outcomes); }

bool ListCheck::Take(std::vector<ListOutcome>& outcomes, std::chrono::milliseconds wait) {
    return state_->outcomes.Take(outcomes, wait);
}

void ListCheck::Stop() { stop_.request_stop(); }

void ListCheck::Abandon() {
    stop_.request_stop();
    thread_.Finish();
}

std::uint64_t ListCheck::BytesDone() const { return state_->bytesDone.Done(); }
