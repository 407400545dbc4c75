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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/md5_lanes.h"
#include "jobs/checksum_list.h"
#include "jobs/digest_drivers.h"
#include "jobs/file_batch.h"
#include "platform/os/process_limits.h"
#if defined(ZORV_STALL_FS)
#include "address_space.h"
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

    // Digests them all; whether every file got its own digest, and the threads that told results.
    bool Run(unsigned threads, std::set<std::thread::id>* tellers = nullptr) {
        std::map<std::size_t, FileBatchResult> results;
        FileBatch batch(
            [&](std::span<const FileBatchResult> done) {
                if (tellers) tellers->insert(std::this_thread::get_id());
                for (const FileBatchResult& result : done) results.emplace(result.id, result);
            },
            {}, nullptr, threads);
        for (std::size_t i = 0; i < files_.size(); ++i) batch.Add(i, files_[i].first);
        batch.Finish();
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
// worker digests the files.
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
            std::set<std::thread::id> tellers;
            const bool all = files.Run(0, &tellers);
            std::exit(all && tellers.size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// No thread can start (its stack cannot be mapped): the batch is digested on the caller's
// thread, where before the thread's std::system_error left the batch, or ended the program.
TEST_F(DigestFileBatchLimits, NoThreadCanStart) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits and AddressSanitizer do not mix";
    EXPECT_EXIT(
        {
            Batch files(30);
            files.Run(1);  // what the batch allocates once, allocated before the limit
            if (!LimitAddressSpace(2 << 20)) std::exit(2);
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

// Three large files on two workers: one worker has two of them in its lanes, the other ends its
// one first and has nothing left to take. The first hands one of its files over, and the last two
// end on two cores rather than both on the first at half speed.
TEST(DigestFileBatch, EachCoreItsOwnFileAtTheEnd) {
    Batch large(3, 24 << 20);
    std::vector<std::thread::id> endedOn;
    FileBatch batch(
        [&](std::span<const FileBatchResult> done) {
            for (const FileBatchResult& result : done) {
                EXPECT_EQ(result.outcome, FileBatchResult::Outcome::Digest) << result.id;
                endedOn.push_back(std::this_thread::get_id());
            }
        },
        {}, nullptr, 2);
    std::vector<FileBatchFile> files;
    for (std::size_t i = 0; i < large.Size(); ++i) files.push_back({i, large.Path(i), {}, {}});
    ASSERT_TRUE(batch.Add(files));
    batch.Finish();
    ASSERT_EQ(endedOn.size(), 3u);
    EXPECT_NE(endedOn[1], endedOn[2]);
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
    std::stop_source stop;
    BytesCount bytes;
    auto touchedAfterReturn = std::make_shared<std::atomic<int>>(0);
    auto returnedYet = std::make_shared<std::atomic<bool>>(false);
    const std::u16string stalledPath = QString::fromStdString(fs.Path("stalled.bin")).toStdU16String();
    auto returned = std::async(std::launch::async, [&] {
        // What a worker left behind would touch once its read returns, if it touched anything.
        FileBatch batch(
            [touchedAfterReturn, returnedYet](std::span<const FileBatchResult>) {
                if (*returnedYet) ++*touchedAfterReturn;
            },
            stop.get_token(), &bytes, 2);
        batch.Add(0, stalledPath);
        for (std::size_t i = 0; i < others.Size(); ++i) batch.Add(i + 1, others.Path(i));
        batch.Finish();
    });
    ASSERT_TRUE(fs.WaitFor("stalled stalled.bin"));
    stop.request_stop();
    if (returned.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        fs.Release();
        FAIL() << "the batch waits for the read";
    }
    *returnedYet = true;
    const std::uint64_t bytesAtReturn = bytes.Done();
    fs.Release();
    // The worker left behind lets go of the file once its read returns, having read no further.
    const auto closed = fs.WaitFor("closed stalled.bin ");
    ASSERT_TRUE(closed);
    EXPECT_EQ(std::stoll(*closed), 5 * 64 * 1024);
    EXPECT_EQ(touchedAfterReturn->load(), 0);
    EXPECT_EQ(bytes.Done(), bytesAtReturn);
}

// How often each of this process's threads has blocked so far (a thread that sleeps through an
// interval does not add to it; one that polls adds at each look), but for those in `others`.
std::map<std::string, long long> BlockingsOfThreads(const std::map<std::string, long long>& others = {}) {
    std::map<std::string, long long> blockings;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (others.count(task.toStdString()) != 0) continue;
        std::ifstream status("/proc/self/task/" + task.toStdString() + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) blockings[task.toStdString()] = std::stoll(line.substr(24));
        }
    }
    return blockings;
}

// While the one file's read stalls, the other workers have nothing to do and sleep: in some
// stretch of this thread's own work (a digest of 64 MiB) not one of the batch's threads wakes,
// where a poll of any period shorter than that stretch wakes each of them in every one.
TEST(DigestFileBatchStop, IdleWorkersSleepWhileAReadStalls) {
    QTemporaryDir served;
    QFile stalled(served.filePath("stalled.bin"));
    ASSERT_TRUE(stalled.open(QIODevice::WriteOnly));
    stalled.write(Bytes(1 << 20, 3));
    stalled.close();
    StallFs fs(served.path().toStdString());
    if (!fs.Mounted()) GTEST_SKIP() << "no FUSE mount here (/dev/fuse, fusermount3)";
    fs.StallReadAt("stalled.bin", 4 * 64 * 1024);
    const std::u16string path = QString::fromStdString(fs.Path("stalled.bin")).toStdU16String();
    const auto others = BlockingsOfThreads();  // this one, and any a sanitizer runs
    std::vector<FileBatchResult> results;
    auto returned = std::async(std::launch::async, [&] {
        FileBatch batch([&](std::span<const FileBatchResult> done) { results.assign(done.begin(), done.end()); }, {},
                        nullptr, 8);
        batch.Add(0, path);
        batch.Finish();
    });
    ASSERT_TRUE(fs.WaitFor("stalled stalled.bin"));
    const QByteArray work(64 << 20, 'w');
    bool quiet = false;
    for (int stretch = 0; stretch < 10 && !quiet; ++stretch) {  // the first may see the workers settle
        const auto before = BlockingsOfThreads(others);
        StringDigest(work);
        quiet = BlockingsOfThreads(others) == before;
    }
    fs.Release();
    returned.wait();
    EXPECT_TRUE(quiet) << "a thread of the batch woke in every stretch";
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(DigestToHex(ToMD5Digest(results[0].digest)).toStdString(), DigestToHex(StringDigest(Bytes(1 << 20, 3))).toStdString());
}
#endif

}  // namespace
