// SPDX-License-Identifier: MIT
#include "main/list_check_command.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "common/language.h"
#include "common/texts.h"
#include "digest/checksum_list.h"
#include "digest/digest_drivers.h"
#include "digest/file_batch.h"
#include "platform/os/files.h"
#include "platform/os/text_encoding.h"

namespace {

// Results that wait for an earlier file's to be printed, at most.
constexpr std::size_t kReorderWindow = 1 << 16;

struct Options {
    bool quiet = false;
    bool status = false;
};

std::string Text(const TextPair& pair) { return ChooseText(IsSwedish(), pair).toStdString(); }

std::string Counted(std::size_t count, const TextPair& one, const TextPair& many) {
    return ChooseText(IsSwedish(), count == 1 ? one : many).arg(count).toStdString();
}

// A name as md5sum prints it: one holding a line break escaped, and marked by a leading backslash.
std::string Shown(const std::string& name) {
    if (name.find('\n') == std::string::npos) return name;
    std::string shown = "\\";
    for (const char c : name) {
        shown += c == '\n' ? std::string("\\n") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return shown;
}

// One list being checked: its lines are read as the files are handed out, and the results are
// printed in the list's order as soon as those before them are.
class ListCheck {
public:
    ListCheck(std::string listName, LineSource::Reader reader, std::string folder, const Options& options,
              std::FILE* out, std::FILE* err)
        : listName_(listName), list_(std::move(listName), std::move(reader)), folder_(std::move(folder)),
          options_(options), out_(out), err_(err) {}

    FileBatch::Next Next(std::size_t& id, std::u16string& path) {
        if (nextId_ - nextToPrint_ >= kReorderWindow) return FileBatch::Next::NotYet;
        if (readFailed_) return FileBatch::Next::NoMore;
        ChecksumLine entry;
        try {
            if (!list_.Next(entry)) return FileBatch::Next::NoMore;
        } catch (const platform::EFileError& error) {
            std::fprintf(err_, "zorv-md5: %s: %s\n", listName_.c_str(), error.reason().c_str());
            readFailed_ = true;
            return FileBatch::Next::NoMore;
        }
        id = nextId_++;
        path = platform::DecodeFileName(FilePath(folder_, entry.name));
        pending_[id] = {std::move(entry.name), entry.expected, std::nullopt};
        return FileBatch::Next::File;
    }

    void Done(std::size_t id, const FileBatchResult& result) {
        pending_[id].result = result;
        for (auto first = pending_.find(nextToPrint_); first != pending_.end() && first->second.result;
             first = pending_.find(nextToPrint_)) {
            Print(first->second);
            pending_.erase(first);
            ++nextToPrint_;
        }
    }

    // The summary on standard error, and whether every file was checked and matched.
    bool Finish() {
        std::fflush(out_);
        if (readFailed_) return false;
        if (list_.Entries() == 0) {
            const QString text =
                ChooseText(IsSwedish(), texts::kCheckNoProperLines).arg(QString::fromStdString(listName_));
            std::fprintf(err_, "zorv-md5: %s\n", text.toStdString().c_str());
            return false;
        }
        if (!options_.status) {
            if (const std::size_t improper = list_.Improper()) {
                Warn(Counted(improper, texts::kCheckImproperLine, texts::kCheckImproperLines));
            }
            if (unreadable_) Warn(Counted(unreadable_, texts::kCheckUnreadableFile, texts::kCheckUnreadableFiles));
            if (mismatches_) Warn(Counted(mismatches_, texts::kCheckMismatch, texts::kCheckMismatches));
        }
        return unreadable_ == 0 && mismatches_ == 0;
    }

private:
    struct Pending {
        std::string name;
        MD5Digest expected;
        std::optional<FileBatchResult> result;
    };

    void Print(const Pending& pending) {
        const FileBatchResult& result = *pending.result;
        if (result.outcome != FileBatchResult::Outcome::Digest) {
            ++unreadable_;
            const std::string reason =
                result.outcome == FileBatchResult::Outcome::Changed ? Text(texts::kFileChanged) : result.reason;
            std::fflush(out_);
            std::fprintf(err_, "zorv-md5: %s: %s\n", Shown(pending.name).c_str(), reason.c_str());
            if (!options_.status) Line(pending.name, Text(texts::kCheckFailedOpenOrRead));
            return;
        }
        const bool match = std::memcmp(result.digest.Bytes, pending.expected.Bytes, 16) == 0;
        if (!match) ++mismatches_;
        if (options_.status || (match && options_.quiet)) return;
        Line(pending.name, Text(match ? texts::kCheckOk : texts::kCheckFailed));
    }

    void Line(const std::string& name, const std::string& verdict) {
        const std::string line = Shown(name) + ": " + verdict + "\n";
        std::fwrite(line.data(), 1, line.size(), out_);
    }

    void Warn(const std::string& text) { std::fprintf(err_, "zorv-md5: %s\n", text.c_str()); }

    const std::string listName_;
    ChecksumListReader list_;
    const std::string folder_;
    const Options options_;
    std::FILE* out_;
    std::FILE* err_;
    std::map<std::size_t, Pending> pending_;
    std::size_t nextId_ = 0;
    std::size_t nextToPrint_ = 0;
    std::size_t unreadable_ = 0;
    std::size_t mismatches_ = 0;
    bool readFailed_ = false;
};

// Checks one list; false when anything failed.
bool CheckList(const std::string& listName, const Options& options, std::FILE* out, std::FILE* err) {
    std::unique_ptr<platform::ReadOnlyRegularFile> file;
    LineSource::Reader reader = [](char* buffer, std::size_t size) { return std::fread(buffer, 1, size, stdin); };
    std::string folder;
    if (listName != "-") {
        try {
            // Refused before a byte is read: a FIFO or a device as a list would never end.
            file = std::make_unique<platform::ReadOnlyRegularFile>(platform::DecodeFileName(listName));
        } catch (const platform::EFileError& error) {
            const platform::FileKind kind = platform::KindOfFile(platform::DecodeFileName(listName));
            const std::string reason = kind == platform::FileKind::Special || kind == platform::FileKind::Folder
                                           ? Text(texts::kNotARegularFile)
                                           : error.reason();
            std::fprintf(err, "zorv-md5: %s: %s\n", listName.c_str(), reason.c_str());
            return false;
        }
        reader = [&file](char* buffer, std::size_t size) { return file->Read(buffer, size); };
        folder = FolderOfList(listName);
    }
    ListCheck check(listName, std::move(reader), folder, options, out, err);
    FileBatch batch;
    batch.next = [&check](std::size_t& id, std::u16string& path) { return check.Next(id, path); };
    batch.done = [&check](std::size_t id, const FileBatchResult& result) { check.Done(id, result); };
    DigestFileBatch(batch);
    return check.Finish();
}

}  // namespace

std::optional<int> ListCheckCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    bool check = false;
    Options options;
    QStringList lists;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--check") || argument == QLatin1String("-c")) {
            check = true;
        } else if (argument == QLatin1String("--quiet")) {
            options.quiet = true;
        } else if (argument == QLatin1String("--status")) {
            options.status = true;
        } else if (!IsLanguageSwitch(argument)) {
            lists << argument;
        }
    }
    if (!check) return std::nullopt;
    if (lists.isEmpty()) lists << QStringLiteral("-");
    bool allGood = true;
    for (const QString& list : lists) {
        allGood = CheckList(platform::EncodeFileName(list.toStdU16String()), options, out, err) && allGood;
    }
    std::fflush(out);
    return allGood ? 0 : 1;
}
