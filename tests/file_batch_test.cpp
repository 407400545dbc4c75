// SPDX-License-Identifier: MIT
// The batch engine beyond its digests: which kernel it runs for how many files, and how it
// fares when the process is narrowed (one processor, few files open, no thread or memory to
// spare) or stopped. The limits are lowered in child processes (death tests), so that this
// process keeps its own.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "digest/checksum_list.h"
#include "digest/digest_drivers.h"
#include "digest/file_batch.h"
#include "digest/md5_lanes.h"
#include "platform/os/process_limits.h"
#if defined(ZORV_STALL_FS)
#include "stall_fs.h"
#endif

// Allocations of this size and more fail while it is set: the lanes' buffers (64 KiB each), not
// the small allocations of the callbacks.
std::atomic<std::size_t> failAllocationsFrom{SIZE_MAX};

void* Allocate(std::size_t size) {
    if (size >= failAllocationsFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// Speeds of each width against the single stream, all lanes busy, as measured by lane_bench.
md5::LaneSpeeds Speeds(double four, double eight, double sixteen) {
    md5::LaneSpeeds speeds;
    speeds.relative[1] = 1;
    speeds.relative[4] = four;
    speeds.relative[8] = eight;
    speeds.relative[16] = sixteen;
    return speeds;
}

TEST(ChooseLaneWidth, TheKernelThatDigestsMostForTheFilesInFlight) {
    const md5::LaneSpeeds zen3 = Speeds(2.34, 4.17, 0);    // AMD EPYC, family 25: SSE2 pays from 1.7 files
    const md5::LaneSpeeds slowLanes = Speeds(1.25, 2.2, 0);  // SSE2 pays from 3.2 files, AVX2 from 3.6
    const md5::LaneSpeeds avx512 = Speeds(2.3, 4.1, 7.0);
    const md5::LaneSpeeds portable = Speeds(0, 0, 0);
    const struct {
        const char* row;
        const md5::LaneSpeeds& speeds;
        std::size_t files;
        int width;
    } cases[] = {
        {"one file: the single stream", zen3, 1, 1},
        {"two files fill half of four lanes, past the break-even", zen3, 2, 4},
        {"four files: four full lanes beat eight half-empty ones", zen3, 4, 4},
        {"five files: eight lanes", zen3, 5, 8},
        {"eight files", zen3, 8, 8},
        {"two files below the break-even: the single stream", slowLanes, 2, 1},
        {"three files below the break-even", slowLanes, 3, 1},
        {"four files fill four lanes", slowLanes, 4, 4},
        {"eight files fill eight lanes", slowLanes, 8, 8},
        {"eight files: eight full lanes beat sixteen half-empty", avx512, 8, 8},
        {"nine files: sixteen lanes beat eight lanes twice", avx512, 9, 16},
        {"sixteen files", avx512, 16, 16},
        {"no vector kernel", portable, 8, 1},
        {"no file", zen3, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(md5::ChooseLaneWidth(c.speeds, c.files), c.width) << c.row;
}

// This processor's own speeds choose the single stream for one file, and some vector kernel for
// as many files as its widest has lanes.
TEST(ChooseLaneWidth, ThisProcessorsMeasure) {
    const md5::LaneSpeeds& speeds = md5::ThisProcessorsLaneSpeeds();
    EXPECT_EQ(md5::ChooseLaneWidth(speeds, 1), 1);
    const md5::LaneKernelInfo widest = md5::BestLaneKernel();
    if (widest.lanes > 1) {
        EXPECT_GT(speeds.RelativeSpeed(widest.lanes), 1.0);
        EXPECT_GT(md5::ChooseLaneWidth(speeds, static_cast<std::size_t>(widest.lanes)), 1);
    }
}

QByteArray Bytes(std::size_t size, int seed) {
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[static_cast<qsizetype>(i)] = static_cast<char>(i * 29 + seed * 11 + (i >> 9));
    return bytes;
}

// Files of a few sizes in a folder of their own, and what the batch made of them.
class Batch {
public:
    // Files of `size` bytes and less, some not a whole number of blocks.
    explicit Batch(std::size_t count, std::size_t size = 281000) {
        for (std::size_t i = 0; i < count; ++i) {
            const QString path = folder_.filePath(QString::number(i));
            const QByteArray content = Bytes(size - (size / 4) * (i % 4), static_cast<int>(i));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
            files_.emplace_back(path.toStdU16String(), DigestToHex(StringDigest(content)).toStdString());
        }
    }

    // Digests them all; whether every file got its own digest, and the threads that asked for
    // files.
    bool Run(unsigned threads, std::set<std::thread::id>* askers = nullptr) {
        std::size_t next = 0;
        std::map<std::size_t, FileBatchResult> results;
        FileBatch batch;
        batch.next = [&](std::size_t& id, std::u16string& path) {
            if (askers) askers->insert(std::this_thread::get_id());
            if (next == files_.size()) return FileBatch::Next::NoMore;
            id = next;
            path = files_[next++].first;
            return FileBatch::Next::File;
        };
        batch.done = [&](std::size_t id, const FileBatchResult& result) { results.emplace(id, result); };
        DigestFileBatch(batch, threads);
        bool all = results.size() == files_.size();
        for (const auto& [id, result] : results) {
            const bool right = result.outcome == FileBatchResult::Outcome::Digest &&
                               DigestToHex(ToMD5Digest(result.digest)).toStdString() == files_[id].second;
            all = all && right;
        }
        lastResults_ = std::move(results);
        return all;
    }

    const std::map<std::size_t, FileBatchResult>& Results() const { return lastResults_; }
    std::size_t Size() const { return files_.size(); }
    const std::u16string& Path(std::size_t i) const { return files_[i].first; }

private:
    QTemporaryDir folder_;
    std::vector<std::pair<std::u16string, std::string>> files_;
    std::map<std::size_t, FileBatchResult> lastResults_;
};

class DigestFileBatchLimits : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// With only a few more files allowed open than the process has, every file is still digested:
// the workers keep their lanes within the limit, rather than failing with "Too many open files".
TEST_F(DigestFileBatchLimits, OpenFilesWithinTheLimit) {
    EXPECT_EXIT(
        {
            Batch files(40, 1 << 20);  // large enough to keep every lane busy
            const std::size_t left = 6;
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            const rlim_t open = limit.rlim_cur - static_cast<rlim_t>(platform::OpenFilesLeft());
            limit.rlim_cur = limit.rlim_max = open + left;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::exit(2);
            if (platform::OpenFilesLeft() != left) std::exit(3);
            std::exit(files.Run(2) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The soft limit is raised to the hard one before the files are counted.
TEST_F(DigestFileBatchLimits, SoftLimitRaisedToTheHardOne) {
    EXPECT_EXIT(
        {
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 64;
            limit.rlim_max = 200;
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::exit(2);
            platform::RaiseOpenFileLimit();
            ::getrlimit(RLIMIT_NOFILE, &limit);
            std::exit(limit.rlim_cur == 200 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// On one processor of the machine's several, as taskset or a container's cpuset grants, one
// worker asks for files.
TEST_F(DigestFileBatchLimits, OneWorkerOnOneProcessor) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "a machine of one processor";
    EXPECT_EXIT(
        {
            Batch files(40);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0) std::exit(2);
            if (platform::UsableProcessorCount() != 1) std::exit(3);
            std::set<std::thread::id> askers;
            const bool all = files.Run(0, &askers);
            std::exit(all && askers.size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // it reserves terabytes: no address-space limit can hold
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space this process has mapped, in bytes.
rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    }
    return 0;
}

// No thread can start (its stack cannot be mapped): the batch is digested on the caller's
// thread, where before the thread's std::system_error left the batch, or ended the program.
TEST_F(DigestFileBatchLimits, NoThreadCanStart) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits and AddressSanitizer do not mix";
    EXPECT_EXIT(
        {
            Batch files(30);
            files.Run(1);  // what the batch allocates once, allocated before the limit
            rlimit limit{};
            limit.rlim_cur = MappedBytes() + (2 << 20);
            limit.rlim_max = RLIM_INFINITY;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
            std::exit(files.Run(2) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// No memory for the lanes: every file is told as unreadable with the system's reason, none is
// left without a result, and the program goes on (a worker's std::bad_alloc ended it before).
TEST(DigestFileBatchFaults, NoMemoryForTheLanes) {
    Batch files(30);
    md5::ThisProcessorsLaneSpeeds();  // measured once a process, before memory runs short here
    failAllocationsFrom = 64 * 1024;
    files.Run(2);
    failAllocationsFrom = SIZE_MAX;
    ASSERT_EQ(files.Results().size(), files.Size());
    for (const auto& [id, result] : files.Results()) {
        EXPECT_EQ(result.outcome, FileBatchResult::Outcome::CannotRead) << id;
        EXPECT_EQ(result.reason, "Cannot allocate memory") << id;
    }
}

// Two large files in one worker's lanes, the other worker's files done and nothing left to hand
// out: the large files end on two cores, one handed over to the idle worker, rather than both
// on the first at half speed.
TEST(DigestFileBatch, EachCoreItsOwnFileAtTheEnd) {
    Batch large(2, 24 << 20), small(2, 2 << 20);
    std::mutex lock;
    std::thread::id first;  // the worker that gets the large files
    std::size_t handed[2] = {0, 0};  // of each kind
    std::map<std::size_t, std::thread::id> doneOn;
    FileBatch batch;
    batch.next = [&](std::size_t& id, std::u16string& path) {
        const std::lock_guard guard(lock);
        if (handed[0] == 2 && handed[1] == 2) return FileBatch::Next::NoMore;
        if (first == std::thread::id()) first = std::this_thread::get_id();
        const int kind = std::this_thread::get_id() == first ? 0 : 1;
        if (handed[kind] == 2) return FileBatch::Next::NotYet;
        id = kind * 2 + handed[kind];
        path = (kind == 0 ? large : small).Path(handed[kind]++);
        return FileBatch::Next::File;
    };
    batch.done = [&](std::size_t id, const FileBatchResult& result) {
        EXPECT_EQ(result.outcome, FileBatchResult::Outcome::Digest) << id;
        doneOn[id] = std::this_thread::get_id();
    };
    DigestFileBatch(batch, 2);
    ASSERT_EQ(doneOn.size(), 4u);
    EXPECT_NE(doneOn[0], doneOn[1]);
}

#if defined(ZORV_STALL_FS)  // where libfuse3 is: the tests' own file system (stall_fs.h)
// A stop while a worker waits in a read that does not return: the batch returns all the same,
// and the worker left behind, once its read returns, touches nothing of the caller's, which a
// window closing may have freed by then.
TEST(DigestFileBatchStop, ReturnsWhileAReadHangs) {
    QTemporaryDir served;
    QFile stalled(served.filePath("stalled.bin"));
    ASSERT_TRUE(stalled.open(QIODevice::WriteOnly));
    stalled.write(Bytes(1 << 20, 7));
    stalled.close();
    StallFs fs(served.path().toStdString());
    if (!fs.Mounted()) GTEST_SKIP() << "no FUSE mount here (/dev/fuse, fusermount3)";
    fs.StallReadAt("stalled.bin", 4 * 64 * 1024);  // past the first pieces: the file is under way
    Batch others(20);
    auto stop = std::make_unique<std::atomic<bool>>(false);
    auto bytes = std::make_unique<std::atomic<std::uint64_t>>(0);
    std::atomic<int> touchedAfterReturn{0};
    std::size_t next = 0;
    const std::u16string stalledPath = QString::fromStdString(fs.Path("stalled.bin")).toStdU16String();
    auto batch = std::make_unique<FileBatch>();
    batch->next = [&](std::size_t& id, std::u16string& path) {
        if (next > others.Size()) return FileBatch::Next::NoMore;
        id = next++;
        path = id == 0 ? stalledPath : others.Path(id - 1);
        return FileBatch::Next::File;
    };
    batch->done = [](std::size_t, const FileBatchResult&) {};
    batch->bytesDone = bytes.get();
    batch->stop = stop.get();
    auto returned = std::async(std::launch::async, [&] { DigestFileBatch(*batch, 2); });
    ASSERT_TRUE(fs.WaitFor("stalled stalled.bin"));
    *stop = true;
    if (returned.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        fs.Release();
        FAIL() << "the batch waits for the read";
    }
    // What the caller had is gone, or would tell it was used.
    batch->next = [&](std::size_t&, std::u16string&) { return ++touchedAfterReturn, FileBatch::Next::NoMore; };
    batch->done = [&](std::size_t, const FileBatchResult&) { ++touchedAfterReturn; };
    std::atomic<std::uint64_t> lateBytes{0};
    batch->bytesDone = &lateBytes;
    stop.reset();
    fs.Release();
    // The worker left behind lets go of the file once its read returns, having read no further.
    const auto closed = fs.WaitFor("closed stalled.bin ");
    ASSERT_TRUE(closed);
    EXPECT_EQ(std::stoll(*closed), 5 * 64 * 1024);
    EXPECT_EQ(touchedAfterReturn.load(), 0);
    EXPECT_EQ(lateBytes.load(), 0u);
}
#endif

}  // namespace
