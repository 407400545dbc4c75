// SPDX-License-Identifier: MIT
// Making a checksum list: what the sum job gives for a tree (its order, its special entries, an
// entry swapped for a link or another file between the walk's look and its open), the digests
// told in that order while the walk goes on, and memory held to what waits to be taken.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "jobs/checksum_format.h"
#include "jobs/list_place.h"
#include "jobs/sum_job.h"

namespace {

std::string Hex(const std::string& bytes) {
    MD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
    MD5Digest digest;
    MD5Final(context, digest);
    return LowercaseHex(digest);
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

class SumJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    // By bytes: QTemporaryDir cannot remove a name that is no UTF-8 text.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_.path().toStdString(), ignored);
    }

    std::string Path(const std::string& name) const { return folder_.path().toStdString() + "/" + name; }
    // Through the system itself: a name may hold bytes that are no text. A digest of these bytes
    // is shown as <bytes>.
    void Write(const std::string& name, const std::string& bytes) {
        const int file = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0) << name;
        ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
        contents_[Hex(bytes)] = bytes;
    }
    void Folder(const std::string& name) const { ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0) << name; }
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0) << name;
    }
    void Rename(const std::string& from, const std::string& to) const {
        ASSERT_EQ(::rename(Path(from).c_str(), Path(to).c_str()), 0) << from;
    }

    // Each outcome as "name <what was digested>", "name ! reason", "name skipped", "name changed",
    // or "! reason" for the one that ends the stream on a failure.
    std::vector<std::string> Summed(SumJobSettings settings) const {
        settings.folder = folder_.path().toStdString();
        std::vector<std::string> shown;
        SumJob job(std::move(settings));
        std::vector<SumOutcome> outcomes;
        while (job.Take(outcomes, std::chrono::seconds(60))) {
        }
        for (const SumOutcome& outcome : outcomes) shown.push_back(Shown(outcome));
        return shown;
    }

    static SumJobSettings Walking(std::vector<std::string> names) {
        SumJobSettings settings;
        settings.names = std::move(names);
        settings.walk = true;
        return settings;
    }

    std::string Shown(const SumOutcome& outcome) const {
        switch (outcome.kind) {
            case SumOutcome::Kind::Digest: {
                const auto known = contents_.find(LowercaseHex(outcome.digest.View()));
                return outcome.name + " <" + (known == contents_.end() ? "?" : known->second) + ">";
            }
            case SumOutcome::Kind::Unreadable: return outcome.name + " ! " + outcome.reason;
            case SumOutcome::Kind::Changed: return outcome.name + " changed";
            case SumOutcome::Kind::Skipped: return outcome.name + " skipped";
            case SumOutcome::Kind::Failed: return "! " + outcome.reason;
        }
        return {};
    }

    QTemporaryDir folder_;
    std::map<std::string, std::string> contents_;  // the bytes written, by their digest
};

TEST_F(SumJobTest, WalkGoesFolderByFolderInByteOrder) {
    for (const char* name : {"b", "B", "a", "\xc3\xa5", "\xff", "-dash", "sp ace"}) Write(name, name);
    Folder("m");
    Write("m/z", "z");
    Folder("m/n");
    Write("m/n/y", "y");
    Write("m/a", "ma");
    EXPECT_EQ(Summed(Walking({"."})),
              (std::vector<std::string>{"./-dash <-dash>", "./B <B>", "./a <a>", "./b <b>", "./m/a <ma>", "./m/n/y <y>",
                                        "./m/z <z>", "./sp ace <sp ace>", "./\xc3\xa5 <\xc3\xa5>", "./\xff <\xff>"}));
    EXPECT_EQ(Summed(Walking({"m/"})), (std::vector<std::string>{"m/a <ma>", "m/n/y <y>", "m/z <z>"}));
}

// The walk's table: a tree with every kind of entry, named in different ways, and the same tree
// with an entry put in another's place at the moment between the walk's look at it and its open,
// which is never followed out of the tree.
TEST_F(SumJobTest, WalkedTree) {
    const std::string secret = Path("secret");
    const struct {
        const char* row;
        std::vector<std::string> names;
        bool walk;
        bool readStreams;
        std::string swapAt;  // the entry at whose look `swap` runs, in the row's tree
        std::function<void(const std::function<std::string(const char*)>& in)> swap;
        std::vector<std::string> outcomes;
    } cases[] = {
        {"walked", {"t"}, true, true, {}, {},
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped", "t/link to a <a>", "t/m/b <b>",
          "t/socket skipped", "t/zzz/key <key>"}},
        {"a folder without the walk", {"t"}, false, true, {}, {}, {"t ! Is a directory"}},
        {"a link to a folder named by the user is walked, its links to folders not", {"t/loop"}, true, true, {}, {},
         {"t/loop/a <a>", "t/loop/dangling ! No such file or directory", "t/loop/fifo skipped", "t/loop/link to a <a>",
          "t/loop/m/b <b>", "t/loop/socket skipped", "t/loop/zzz/key <key>"}},
        {"a FIFO named by the user is read", {"t/fifo"}, true, true, {}, {}, {"t/fifo <from the pipe>"}},
        {"a missing name", {"nothing here"}, true, true, {}, {}, {"nothing here ! No such file or directory"}},
        // A click in a file manager must not hang: a FIFO named is skipped, "-" is a file's name.
        {"streams not read", {"t/fifo", "-"}, true, false, {}, {}, {"t/fifo skipped", "- ! No such file or directory"}},
        {"a folder swapped for a link to a folder outside", {"t"}, true, true, "t/zzz",
         [&](const auto& in) {
             Rename(in("t/zzz"), in("t/zzz.old"));
             Link(secret, in("t/zzz"));
         },
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped", "t/link to a <a>", "t/m/b <b>",
          "t/socket skipped", "t/zzz ! Not a directory"}},
        {"a folder swapped for another folder", {"t"}, true, true, "t/zzz",
         [&](const auto& in) {
             Rename(in("t/zzz"), in("t/zzz.old"));
             Folder(in("t/zzz"));
             Write(in("t/zzz/key"), "another key");
         },
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped", "t/link to a <a>", "t/m/b <b>",
          "t/socket skipped", "t/zzz ! No such file or directory"}},
        {"a file swapped for a link to a file outside", {"t"}, true, true, "t/m/b",
         [&](const auto& in) {
             Rename(in("t/m/b"), in("t/m/b.old"));
             Link(secret + "/key", in("t/m/b"));
         },
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped", "t/link to a <a>",
          "t/m/b ! Too many levels of symbolic links", "t/socket skipped", "t/zzz/key <key>"}},
        {"a file replaced by another", {"t"}, true, true, "t/m/b",
         [&](const auto& in) {
             Write(in("t/m/new"), "new b");
             Rename(in("t/m/new"), in("t/m/b"));
         },
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped", "t/link to a <a>",
          "t/m/b ! No such file or directory", "t/socket skipped", "t/zzz/key <key>"}},
        {"a link to a file turned to a file outside", {"t"}, true, true, "t/link to a",
         [&](const auto& in) {
             ASSERT_EQ(::unlink(Path(in("t/link to a")).c_str()), 0);
             Link(secret + "/key", in("t/link to a"));
         },
         {"t/a <a>", "t/dangling ! No such file or directory", "t/fifo skipped",
          "t/link to a ! No such file or directory", "t/m/b <b>", "t/socket skipped", "t/zzz/key <key>"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string tree = "row" + std::to_string(row++);
        Folder(tree);
        const std::function<std::string(const char*)> in = [&](const char* name) { return tree + "/" + name; };
        Folder(in("t"));
        Write(in("t/a"), "a");
        Link("a", in("t/link to a"));
        Link(".", in("t/loop"));
        Link("missing", in("t/dangling"));
        Folder(in("t/m"));
        Write(in("t/m/b"), "b");
        Folder(in("t/zzz"));
        Write(in("t/zzz/key"), "key");
        ASSERT_EQ(::mkfifo(Path(in("t/fifo")).c_str(), 0600), 0);
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = Path(in("t/socket"));
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!std::filesystem::exists(secret)) {
            Folder("secret");
            Write("secret/key", "secret");
        }
        // What a FIFO named is read from: a writer that goes when the test does.
        std::jthread writer;
        if (c.outcomes.front().find("<from the pipe>") != std::string::npos) {
            contents_[Hex("from the pipe")] = "from the pipe";
            writer = std::jthread([fifo = Path(in("t/fifo"))] {
                const int end = ::open(fifo.c_str(), O_WRONLY);
                if (end < 0) return;
                const bool written = ::write(end, "from the pipe", 13) == 13;
                ::close(end);
                EXPECT_TRUE(written);
            });
        }
        SumJobSettings settings;
        for (const std::string& name : c.names) settings.names.push_back(name.front() == '-' ? name : in(name.c_str()));
        settings.walk = c.walk;
        settings.readStreams = c.readStreams;
        if (c.swap) {
            settings.betweenLookAndOpen = [&, at = in(c.swapAt.c_str())](const std::string& name) {
                if (name == at) c.swap(in);
            };
        }
        std::vector<std::string> expected;
        for (const std::string& outcome : c.outcomes) {
            expected.push_back(outcome.front() == '-' ? outcome : in(outcome.c_str()));
        }
        EXPECT_EQ(Summed(std::move(settings)), expected);
        ::close(listening);
    }
}

// Deeper than the folders the walk keeps open: it lets the outer ones go and opens them again on
// its way back, each checked to be the folder it listed, also when one of them can no longer be
// reached from inside (its subfolder moved out meanwhile) or not at all (put in another's place).
TEST_F(SumJobTest, DeepTree) {
    const int depth = 40;
    const struct {
        const char* row;
        std::function<void(const std::string& tree)> swap;  // at the deepest file's look
        bool outerStillThere;
    } cases[] = {
        {"as it was", {}, true},
        {"a subfolder of a folder let go moved out of it", [&](const std::string& tree) { Rename(tree + "/t/d1/d2", tree + "/away"); },
         true},
        {"a folder let go put in another's place",
         [&](const std::string& tree) {
             Rename(tree + "/t/d1/d2", tree + "/away");
             Rename(tree + "/t/d1", tree + "/gone");
             Folder(tree + "/t/d1");
         },
         false},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string tree = "deep" + std::to_string(row++);
        Folder(tree);
        Folder(tree + "/t");
        std::string folder = tree + "/t";
        std::string shown = "t";
        std::vector<std::string> shownFolders;
        for (int level = 1; level <= depth; ++level) {
            const std::string number = std::to_string(level);
            folder.append("/d").append(number);
            shown.append("/d").append(number);
            Folder(folder);
            Write(folder + "/z", std::string("z").append(number));
            shownFolders.push_back(shown);
        }
        Write(folder + "/f", "deepest");
        const int before = OpenDescriptors();
        int atTheDeepest = 0;
        SumJobSettings settings;
        settings.names = {"t"};
        settings.walk = true;
        settings.folder = Path(tree);
        settings.betweenLookAndOpen = [&](const std::string& name) {
            if (name != shownFolders.back() + "/f") return;
            atTheDeepest = OpenDescriptors();
            if (c.swap) c.swap(tree);
        };
        SumJob job(std::move(settings));
        std::vector<SumOutcome> outcomes;
        while (job.Take(outcomes, std::chrono::seconds(60))) {
        }
        // Each name by its last two parts: "d40/f <deepest>".
        std::vector<std::string> shownOutcomes;
        for (const SumOutcome& outcome : outcomes) {
            std::string shown = Shown(outcome);
            const std::size_t last = outcome.name.rfind('/');
            const std::size_t before = last == std::string::npos || last == 0 ? 0 : outcome.name.rfind('/', last - 1) + 1;
            shownOutcomes.push_back(shown.substr(before));
        }
        std::vector<std::string> expected = {"d40/f <deepest>"};
        for (int level = depth; level >= 1; --level) {
            const std::string number = std::to_string(level);
            expected.push_back(std::string("d").append(number).append("/z <z").append(number).append(">"));
        }
        if (!c.outerStillThere) expected.back() = "t/d1 ! No such file or directory";
        EXPECT_EQ(shownOutcomes, expected);
        EXPECT_LT(atTheDeepest - before, depth) << "a descriptor kept open for every folder of the way";
    }
}

// Many files of different sizes are digested at once and still told in the walk's order.
TEST_F(SumJobTest, DigestsAreToldInOrder) {
    std::vector<std::string> expected;
    Folder("d");
    for (int i = 0; i < 60; ++i) {
        const std::string name = "d/f" + std::to_string(100 + i);
        const std::string bytes(static_cast<std::size_t>((i * 7919) % 150000), static_cast<char>('a' + i % 26));
        Write(name, bytes);
        expected.push_back(name + " " + Hex(bytes));
        if (i == 30) {
            Link("gone", "d/f130x");
            expected.push_back("d/f130x ! No such file or directory");
        }
    }
    ASSERT_EQ(::mkfifo(Path("d/g-fifo").c_str(), 0600), 0);
    expected.push_back("d/g-fifo skipped");
    SumJobSettings settings;
    settings.names = {"d"};
    settings.folder = folder_.path().toStdString();
    settings.walk = true;
    SumJob job(std::move(settings));
    std::vector<SumOutcome> outcomes;
    while (job.Take(outcomes, std::chrono::seconds(60))) {
    }
    std::vector<std::string> told;
    for (const SumOutcome& outcome : outcomes) {
        told.push_back(outcome.kind == SumOutcome::Kind::Digest ? outcome.name + " " + LowercaseHex(outcome.digest.View())
                                                                : Shown(outcome));
    }
    EXPECT_EQ(told, expected);
    EXPECT_GT(job.Now().bytesDone, 0u);
    EXPECT_TRUE(job.Now().walked);
}

// The first outcome reaches the front end while the walk is still going: the walk waits, at a
// later entry, until the front end has it.
TEST_F(SumJobTest, FirstOutcomeBeforeTheWalkEnds) {
    Folder("t");
    Write("t/a", "a");
    Folder("t/m");
    Write("t/m/b", "b");
    std::mutex lock;
    std::condition_variable changed;
    bool firstTaken = false;
    bool sawItTaken = false;
    SumJobSettings settings;
    settings.names = {"t"};
    settings.folder = folder_.path().toStdString();
    settings.walk = true;
    settings.betweenLookAndOpen = [&](const std::string& name) {
        if (name != "t/m/b") return;
        std::unique_lock guard(lock);
        // Bounded, so that a walk that holds its outcomes back fails here instead of hanging.
        sawItTaken = changed.wait_for(guard, std::chrono::seconds(60), [&] { return firstTaken; });
    };
    SumJob job(std::move(settings));
    std::vector<SumOutcome> outcomes;
    while (job.Take(outcomes, std::chrono::seconds(60))) {
        if (outcomes.empty()) continue;
        const std::lock_guard guard(lock);
        firstTaken = true;
        changed.notify_all();
    }
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].name, "t/a");
    EXPECT_TRUE(sawItTaken);
}

// The walk keeps no further ahead of what the front end has taken than its bound allows, however
// large the tree: what it holds is bounded, not the tree.
TEST_F(SumJobTest, WalkStaysWithinItsBoundAheadOfTheFrontEnd) {
    Folder("t");
    const int files = 3000;
    for (int i = 0; i < files; ++i) Write("t/file-" + std::to_string(10000 + i), "x");
    std::atomic<int> looked{0};
    std::atomic<int> taken{0};
    std::atomic<int> furthestAhead{0};
    SumJobSettings settings;
    settings.names = {"t"};
    settings.folder = folder_.path().toStdString();
    settings.walk = true;
    settings.waitingBytes = 8192;
    settings.betweenLookAndOpen = [&](const std::string&) {
        const int ahead = ++looked - taken.load();
        if (ahead > furthestAhead) furthestAhead = ahead;
    };
    SumJob job(std::move(settings));
    std::vector<SumOutcome> outcomes;
    std::size_t count = 0;
    while (job.Take(outcomes, std::chrono::seconds(60))) {
        count += outcomes.size();
        taken = static_cast<int>(count);
        outcomes.clear();
    }
    EXPECT_EQ(count, static_cast<std::size_t>(files));
    // Waiting to be taken: the bound's worth of outcomes and the lump of files the walk hands on
    // together (up to 64) when it found room; in the walk's hands, the next lump. Counted against
    // what was taken before the last Take, whose room may be walked into meanwhile: twice what waits.
    const int waiting = static_cast<int>(8192 / sizeof(SumOutcome)) + 64;
    const int bound = 2 * waiting + 64 + 1;
    EXPECT_LE(furthestAhead.load(), bound);
}

// Anything unexpected ends the stream with its reason, after outcomes of the walk's order only:
// no exception leaves the job.
TEST_F(SumJobTest, AFailureEndsTheStreamWithItsReason) {
    Folder("t");
    for (const char* name : {"a", "b", "c", "d"}) Write(std::string("t/") + name, name);
    SumJobSettings settings;
    settings.names = {"t"};
    settings.folder = folder_.path().toStdString();
    settings.walk = true;
    settings.betweenLookAndOpen = [](const std::string& name) {
        if (name == "t/c") throw std::bad_alloc();
    };
    const std::vector<std::string> told = Summed(std::move(settings));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "! Cannot allocate memory");
    const std::vector<std::string> walked = {"t/a <a>", "t/b <b>"};
    ASSERT_LE(told.size() - 1, walked.size());
    EXPECT_TRUE(std::equal(told.begin(), told.end() - 1, walked.begin()));
}

// Where the make-list window writes its list, for what was chosen in a file manager.
TEST(PlaceOfList, FolderAndNames) {
    using Names = std::vector<std::string>;
    const struct {
        const char* row;
        Names paths;
        bool soleIsFolder;
        std::string_view separators;
        std::string folder;
        Names names;
    } cases[] = {
        {"a folder alone, listed whole into itself", {"/home/u/photos"}, true, "/", "/home/u/photos", {""}},
        {"a link to a folder alone: the folder the user chose, not the one holding the link", {"/home/u/d/link"}, true, "/",
         "/home/u/d/link", {""}},
        {"a file alone", {"/home/u/a.iso"}, false, "/", "/home/u", {"a.iso"}},
        {"files of one folder, in the order chosen", {"/home/u/b", "/home/u/a"}, false, "/", "/home/u", {"b", "a"}},
        {"a folder among files: walked from the folder holding them", {"/home/u/sub", "/home/u/a"}, false, "/", "/home/u",
         {"sub", "a"}},
        {"files of several folders: their innermost common folder", {"/home/u/x/1", "/home/u/y/z/2"}, false, "/", "/home/u",
         {"x/1", "y/z/2"}},
        {"a name that only begins like another folder", {"/home/u/ab/1", "/home/u/a"}, false, "/", "/home/u", {"ab/1", "a"}},
        {"files at the root", {"/a", "/b/c"}, false, "/", "/", {"a", "b/c"}},
        {"on Windows, either separator", {"C:\\Users\\u\\a", "C:\\Users\\u/b\\c"}, false, "/\\", "C:\\Users\\u",
         {"a", "b\\c"}},
        {"on Windows, the root of a drive", {"C:\\a", "C:\\b"}, false, "/\\", "C:\\", {"a", "b"}},
        {"on Windows, two drives: no folder holds both", {"C:\\a", "D:\\b"}, false, "/\\", "C:\\", {"a", "D:\\b"}},
    };
    for (const auto& c : cases) {
        const ListPlace place = PlaceOfList(c.paths, c.soleIsFolder, c.separators);
        EXPECT_EQ(place.folder, c.folder) << c.row;
        EXPECT_EQ(place.names, c.names) << c.row;
    }
}

TEST(ChecksumLineText, AsMd5sumWritesIt) {
    MD5Digest digest{};
    // 17 is 0x11, so each byte is one hex digit doubled: 10 gives aa, and 15 gives 255, ff, the
    // largest that fits.
    for (int i = 0; i < 16; ++i) digest.Bytes[i] = static_cast<std::uint8_t>(i * 17);
    const std::string hex = "00112233445566778899aabbccddeeff";
    const struct {
        const char* row;
        const char* name;
        // The flags stand in the order tag, binary, zero, as the rows show.
        ChecksumLineStyle style;
        // A std::string, since the last row's line ends in a NUL that a plain C string would lose.
        std::string line;
    } cases[] = {
        {"text", "a b", {}, hex + "  a b\n"},
        {"binary", "a", {false, true, false}, hex + " *a\n"},
        {"tag", "a", {true, false, false}, "MD5 (a) = " + hex + "\n"},
        {"escaped", "x\\y\nz\r", {}, "\\" + hex + "  x\\\\y\\nz\\r\n"},
        {"tag escaped", "n\nl", {true, false, false}, "\\MD5 (n\\nl) = " + hex + "\n"},
        {"zero ends in NUL, never escaped", "n\nl", {false, false, true}, hex + "  n\nl" + std::string(1, '\0')},
    };
    for (const auto& c : cases) EXPECT_EQ(ChecksumLineText(digest, c.name, c.style), c.line) << c.row;
}

}  // namespace
