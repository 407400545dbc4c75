// SPDX-License-Identifier: MIT
// The list core without a window: one outcome per entry and per improper line, in the list's
// order whatever order the files end in; what waits bounded by bytes; every exception an outcome;
// a blocked list left behind without a wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "jobs/digest_drivers.h"
#include "jobs/list_check.h"
#include "platform/os/file_error.h"

namespace {

using Kind = ListOutcome::Kind;

const std::string kAbc = "900150983cd24fb0d6963f7d28e17f72";  // "abc"
const std::string kEmpty = "d41d8cd98f00b204e9800998ecf8427e";

class ListCheckTest : public ::testing::Test {
protected:
    QTemporaryDir folder_;

    std::string Path(const std::string& name) const { return folder_.filePath(QString::fromStdString(name)).toStdString(); }

    void Make(const std::string& name, const QByteArray& content, qint64 sparseSize = 0) const {
        QFile file(QString::fromStdString(Path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        if (sparseSize) file.resize(sparseSize);
    }

    static std::vector<ListOutcome> All(ListCheck& check) {
        std::vector<ListOutcome> outcomes;
        while (check.Take(outcomes, std::chrono::seconds(10))) {
        }
        return outcomes;
    }
};

struct Seen {
    Kind kind;
    std::string name;
    std::uint64_t line;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Seeing(const std::vector<ListOutcome>& outcomes) {
    std::vector<Seen> seen;
    for (const ListOutcome& outcome : outcomes) seen.push_back({outcome.kind, outcome.name, outcome.line});
    return seen;
}

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << static_cast<int>(seen.kind) << " " << seen.name << " @" << seen.line;
}

// A large file first, small ones after it that end long before it does: still in the list's order.
TEST_F(ListCheckTest, OutcomesInTheListsOrder) {
    Make("large", {}, qint64{64} << 20);
    Make("abc", "abc");
    Make("wrong", "abd");
    Make("empty", "");
    ASSERT_TRUE(QDir(folder_.path()).mkdir("folder"));
    Make("MD5SUMS", QByteArray::fromStdString("7f614da9329cd3aebf59b91aadc30bf0  large\n"  // 64 MiB of zeros
                                              "# a comment\n" + kAbc + "  abc\n" + "garbage\n" + kAbc + "  wrong\n" +
                                              kAbc + "  missing\n\n" + kEmpty + "  folder\n" + kEmpty + "  empty\n" +
                                              "MD5 (abc) = " + kAbc + "\r\n" + "MD5 () = " + kEmpty + "\n"));
    const std::vector<Seen> expected = {
        {Kind::Ok, "large", 1},     {Kind::Ok, "abc", 3},          {Kind::Improper, "garbage", 4},
        {Kind::WrongDigest, "wrong", 5}, {Kind::Missing, "missing", 6}, {Kind::Unreadable, "folder", 8},
        {Kind::Ok, "empty", 9},     {Kind::Ok, "abc", 10},          {Kind::Missing, "", 11},  // a name of nothing
    };
    for (const unsigned threads : {1u, 3u}) {
        ListCheckSettings settings;
        settings.listName = Path("MD5SUMS");
        settings.folder = folder_.path().toStdString();
        settings.threads = threads;
        ListCheck check(settings);
        const std::vector<ListOutcome> outcomes = All(check);
        EXPECT_EQ(Seeing(outcomes), expected) << threads << " threads";
        EXPECT_EQ(outcomes[4].reason, "No such file or directory");
        EXPECT_EQ(outcomes[5].reason, "Is a directory");
        EXPECT_EQ(check.BytesDone(), (std::uint64_t{64} << 20) + 3 + 3 + 3);
    }
    // Announced first, with the sizes and the digests the list gives, the improper line once,
    // then the end of the announcement.
    ListCheckSettings settings;
    settings.listName = Path("MD5SUMS");
    settings.folder = folder_.path().toStdString();
    settings.announce = true;
    ListCheck check(settings);
    const std::vector<ListOutcome> outcomes = All(check);
    ASSERT_EQ(outcomes.size(), 9u + 1u + 8u);
    EXPECT_EQ((Seen{outcomes[0].kind, outcomes[0].name, outcomes[0].line}), (Seen{Kind::Listed, "large", 1}));
    EXPECT_EQ(outcomes[0].size, std::uint64_t{64} << 20);
    EXPECT_EQ(LowercaseHex(outcomes[1].expected.View()), kAbc);
    EXPECT_EQ(outcomes[2].kind, Kind::Improper);
    EXPECT_EQ((Seen{outcomes[4].kind, outcomes[4].name, outcomes[4].entry}), (Seen{Kind::Listed, "missing", 3}));
    EXPECT_EQ(outcomes[9].kind, Kind::AllListed);
    std::vector<Seen> after(expected);
    after.erase(after.begin() + 2);
    EXPECT_EQ(Seeing({outcomes.begin() + 10, outcomes.end()}), after);
}

// A slow file first and thousands of long names behind it, taken by a slow front end: what
// waits never passes the bound by more than one outcome, and nothing is lost or reordered.
TEST_F(ListCheckTest, WaitingIsBoundedByBytes) {
    Make("large", {}, qint64{256} << 20);
    std::string list = "1f5039e50bd66b290c56684d8550c6c2  large\n";  // 256 MiB of zeros
    const std::size_t names = 3000, length = 4000;
    for (std::size_t i = 0; i < names; ++i) list += kEmpty + "  " + std::to_string(i) + std::string(length, 'x') + "\n";
    Make("MD5SUMS", QByteArray::fromStdString(list));
    ListCheckSettings settings;
    settings.listName = Path("MD5SUMS");
    settings.folder = folder_.path().toStdString();
    settings.waitingBytes = 256 << 10;
    ListCheck check(settings);
    std::vector<ListOutcome> outcomes;
    std::size_t largestTake = 0;
    for (std::size_t before = 0; check.Take(outcomes, std::chrono::seconds(10)); before = outcomes.size()) {
        std::size_t bytes = 0;
        for (std::size_t i = before; i < outcomes.size(); ++i) {
            bytes += sizeof(ListOutcome) + outcomes[i].name.size() + outcomes[i].reason.size();
        }
        largestTake = std::max(largestTake, bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a front end slower than the core
    }
    EXPECT_LE(largestTake, settings.waitingBytes + sizeof(ListOutcome) + length + 100);
    ASSERT_EQ(outcomes.size(), names + 1);
    EXPECT_EQ(outcomes[0].kind, Kind::Ok);
    for (std::size_t i = 0; i < names; ++i) {
        ASSERT_EQ(outcomes[i + 1].name.substr(0, std::to_string(i).size()), std::to_string(i));
        ASSERT_EQ(outcomes[i + 1].kind, Kind::Unreadable);  // longer than a name may be
        ASSERT_EQ(outcomes[i + 1].reason, "File name too long");
    }
}

// An exception while the list is read, on whichever thread it is read, ends the stream with an
// outcome that carries it, after the outcomes before it.
TEST_F(ListCheckTest, ExceptionsBecomeTheLastOutcome) {
    Make("abc", "abc");
    const struct {
        const char* row;
        std::function<void()> thrower;
        Kind kind;
        std::string reason;
    } cases[] = {
        {"unexpected", [] { throw std::length_error("too long"); }, Kind::Failed, "too long"},
        {"out of memory", [] { throw std::bad_alloc(); }, Kind::Failed, "Cannot allocate memory"},
        {"read error", [] { throw platform::EReadError(u"/list", "Input/output error"); }, Kind::ListUnreadable,
         "Input/output error"},
    };
    for (const auto& c : cases) {
        const std::string bytes = kAbc + "  abc\n" + kAbc + "  abc\n";
        bool given = false;
        ListCheckSettings settings;
        settings.source = ListCheckSettings::Source::NamedOnCommandLine;
        settings.listName = "list";
        settings.folder = folder_.path().toStdString();
        settings.reader = [&](char* buffer, std::size_t size) -> std::size_t {
            if (given) c.thrower();
            given = true;
            std::memcpy(buffer, bytes.data(), std::min(size, bytes.size()));
            return std::min(size, bytes.size());
        };
        ListCheck check(settings);
        const std::vector<ListOutcome> outcomes = All(check);
        ASSERT_EQ(outcomes.size(), 3u) << c.row;
        EXPECT_EQ(outcomes[0].kind, Kind::Ok) << c.row;
        EXPECT_EQ(outcomes[1].kind, Kind::Ok) << c.row;
        EXPECT_EQ(outcomes[2].kind, c.kind) << c.row;
        EXPECT_EQ(outcomes[2].reason, c.reason) << c.row;
    }
}

// A list whose reader blocks after its first lines, as a pipe does while its writer has no more
// to say yet: the outcomes of those lines come out meanwhile, not once the next line comes.
TEST_F(ListCheckTest, OutcomesComeWhileTheListWaitsForItsNextLine) {
    Make("abc", "abc");
    Make("empty", "");
    const std::string lines = kAbc + "  abc\n" + kEmpty + "  empty\n" + "garbage\n" + kAbc + "  missing\n" + kAbc + "  abc\n";
    struct Pipe {
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;  // the writer has closed its end
        int reads = 0;
    };
    const auto pipe = std::make_shared<Pipe>();  // the reader's, whatever becomes of the test
    const auto release = [pipe] {
        const std::lock_guard guard(pipe->lock);
        pipe->ended = true;
        pipe->changed.notify_all();
    };
    ListCheckSettings settings;
    settings.source = ListCheckSettings::Source::NamedOnCommandLine;
    settings.listName = "pipe";
    settings.folder = folder_.path().toStdString();
    settings.reader = [pipe, lines](char* buffer, std::size_t size) -> std::size_t {
        std::unique_lock guard(pipe->lock);
        if (pipe->reads++ == 0) {
            std::memcpy(buffer, lines.data(), std::min(size, lines.size()));
            return std::min(size, lines.size());
        }
        pipe->changed.wait(guard, [&] { return pipe->ended; });
        return 0;
    };
    ListCheck check(settings);
    const auto released = qScopeGuard(release);
    std::vector<ListOutcome> outcomes;
    // Up to a minute on a loaded machine; held back, they would never come.
    for (const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         outcomes.size() < 5 && std::chrono::steady_clock::now() < giveUp;) {
        ASSERT_TRUE(check.Take(outcomes, std::chrono::seconds(1)));
    }
    const std::vector<Seen> expected = {
        {Kind::Ok, "abc", 1}, {Kind::Ok, "empty", 2}, {Kind::Improper, "garbage", 3}, {Kind::Missing, "missing", 4},
        {Kind::Ok, "abc", 5},
    };
    EXPECT_EQ(Seeing(outcomes), expected);
    // The writer closes its end: nothing more, and the stream ends.
    release();
    EXPECT_TRUE(All(check).empty());
}

// A list named on the command line that never delivers (a FIFO without a writer): Stop cannot
// end the blocked open, and Abandon does not wait for it.
TEST_F(ListCheckTest, AbandonLeavesABlockedListBehind) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ListCheckSettings settings;
    settings.source = ListCheckSettings::Source::NamedOnCommandLine;
    settings.listName = fifo;
    auto check = std::make_unique<ListCheck>(settings);
    // Until the core's thread waits in the open for a writer that does not come.
    const auto waitsForWriter = [] {
        for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile channel("/proc/self/task/" + task + "/wchan");
            if (channel.open(QIODevice::ReadOnly) && channel.readAll() == "wait_for_partner") return true;
        }
        return false;
    };
    std::vector<ListOutcome> outcomes;
    while (!waitsForWriter()) ASSERT_TRUE(check->Take(outcomes, std::chrono::milliseconds(10)));
    check->Abandon();
    check.reset();  // would wait for the blocked open without Abandon
    // The writer comes, the abandoned thread reads an empty list and ends on its own.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::close(writer);
}

}  // namespace
