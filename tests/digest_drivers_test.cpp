// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "jobs/digest_drivers.h"
#include "platform/os/files.h"

namespace {

// Stands in for the window: records every percentage reported, and asks for a stop when told.
class ProgressRecorder : public DigestProgress {
public:
    std::vector<std::int32_t> percents;
    // Runs inside Report, so a test can change the file or raise the stop flag at a known point of
    // the digest. It may stay empty.
    std::function<void(std::int32_t)> onProgress;
    bool stop = false;

    // The percentage is stored before the hook runs, so the one that triggers a stop or a failure
    // is still in the list.
    void Report(std::int32_t percent) override {
        percents.push_back(percent);
        if (onProgress) onProgress(percent);
    }
    bool StopRequested() override { return stop; }
};

class FileDigestTest : public ::testing::Test {
protected:
    // The file is closed when the function returns, so its content is written out before the path
    // is used. The check on open is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    QString MakeFile(const QString& name, const QByteArray& content) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString Path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
};

// The values run 1, 14, 27 and on, cut to a byte, and repeat every 256 bytes. The product stays
// within int up to about 165 million bytes.
QByteArray Bytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    return bytes;
}

// A filled digest lets a test tell one that was left alone from one that was written or zeroed;
// MD5Digest{} would not show the latter.
MD5Digest Unwritten() {
    MD5Digest digest;
    std::fill(std::begin(digest.Bytes), std::end(digest.Bytes), 0x5a);
    return digest;
}

// A size of /proc/self/status in bytes (VmRSS, VmHWM); -1 where it cannot be had.
std::int64_t StatusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Lets the peak resident size (VmHWM) start again from the present one (Linux 4.0 and later).
bool ResetPeakResident() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

TEST_F(FileDigestTest, NotificationSequences) {
    // One notification of 0 comes first, then one for each 4096 bytes or rest, then a closing 100.
    // For 10000 bytes the steps are 40.96, 81.92 and 100 percent, giving 41, 82, 100. An empty
    // file has no step, so just the 0 and the closing 100 remain.
    const struct {
        int size;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {10000, {0, 41, 82, 100, 100}},
        {4096, {0, 100, 100}},
        {4097, {0, 100, 100}},  // 4096 of 4097 bytes is 99.98 percent
        {1, {0, 100, 100}},
        {0, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray content = Bytes(c.size);
        ProgressRecorder progress;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(MakeFile(QString::number(c.size), content), digest, &progress), FileDigestResult::Written);
        EXPECT_EQ(progress.percents, c.expected);
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content)));
    }
}

TEST_F(FileDigestTest, EmptyFileHasTheDigestOfEmptyInput) {
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(MakeFile("empty", {}), digest), FileDigestResult::Written);
    EXPECT_EQ(DigestToHex(digest), "D41D8CD98F00B204E9800998ECF8427E");
}

// The file comes in pieces from a reader thread: files of many pieces, and of a piece and a byte,
// give the digest of their bytes, with or without a listener.
TEST_F(FileDigestTest, ManyPiecesReadAheadGiveTheSameDigest) {
    for (const int size : {(256 << 10) + 1, (3 << 20) + 4097, 5 << 20}) {
        const QByteArray content = Bytes(size);
        const QString path = MakeFile(QString::number(size), content);
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(path, digest), FileDigestResult::Written);
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content))) << size;
        ProgressRecorder progress;
        EXPECT_EQ(FileDigest(path, digest, &progress), FileDigestResult::Written);
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content))) << size;
        EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
        // The search leaves out the last element, so end() - 1 is also its "nothing found" result.
        // The list must not be empty here.
        EXPECT_EQ(std::adjacent_find(progress.percents.begin(), progress.percents.end() - 1), progress.percents.end() - 1)
            << "each percentage once, but the 100 at the end";
        // From 100 steps on, a step moves at most one percent and no value is skipped. The
        // smallest file, 262145 bytes, moves about 1.56 percent a step and skips some, so the
        // count is not checked for it.
        if (size >= 100 * 4096) {
            EXPECT_EQ(progress.percents.size(), 102u) << "0, 1 to 100, and 100 at the end";
        }
    }
}

TEST_F(FileDigestTest, PathsThatNameNoRegularFileAreLeftAlone) {
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a digest that
    // got as far as reading either would hang rather than fail.
    ASSERT_EQ(::mkfifo(Path("fifo").toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {QString(), Path("missing"), folder_.path(), Path("fifo"), QString("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        ProgressRecorder progress;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(path, digest, &progress), FileDigestResult::NotARegularFile);
        EXPECT_TRUE(progress.percents.empty());
        EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
    }
}

TEST_F(FileDigestTest, FileThatCannotBeOpenedRaisesAfterTheZeroNotification) {
    const QString path = MakeFile("locked", Bytes(100));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0), 0);
    // Once the existence test is passed, this thread looks at files as an ordinary user, to whom
    // a file of mode 000 is closed (root would read it anyway).
    ProgressRecorder progress;
    // The 0 is reported after the test for a regular file and before the open, which makes it the
    // place to switch. The id is put back after the catch, or the rest of the test program would
    // run with the lesser rights.
    progress.onProgress = [](std::int32_t) { ::setfsuid(65534); };
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(path, digest, &progress));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + path.toStdString() + "\". Permission denied");
        EXPECT_FALSE(error.fileMissing());
    }
    ::setfsuid(::getuid());
    EXPECT_EQ(progress.percents, std::vector<std::int32_t>{0});
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FileDeletedBeforeTheOpenIsReportedAsMissing) {
    const QString path = MakeFile("vanishing", Bytes(100));
    ProgressRecorder progress;
    // Removed between the existence test and the open. Removed any earlier, the file would give
    // NotARegularFile and no error.
    progress.onProgress = [&](std::int32_t) { QFile::remove(path); };
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(path, digest, &progress));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EFOpenError& error) {
        EXPECT_TRUE(error.fileMissing());
    }
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FailedReadRaisesInsteadOfDigestingWhatWasRead) {
    // A regular file whose reads fail: the process's memory at address 0.
    ProgressRecorder progress;
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest("/proc/self/mem", digest, &progress));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read file \"/proc/self/mem\". Input/output error");
    }
    EXPECT_EQ(progress.percents, std::vector<std::int32_t>{0});
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FileThatChangesSizeWhileReadIsAReadFailure) {
    const struct {
        int size;
        int cutTo;
    } cases[] = {
        {100 * 4096, 4096 * 10},
        // Cut short behind the pages brought in ahead, after the pages digested were let go of.
        {64 << 20, 16 << 20},
        {64 << 20, (32 << 20) + 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.cutTo);
        const QString path = MakeFile("shrinking", Bytes(c.size));
        ProgressRecorder progress;
        progress.onProgress = [&](std::int32_t percent) {
            if (percent == 50) {
                ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), c.cutTo), 0);
            }
        };
        MD5Digest digest = Unwritten();
        try {
            static_cast<void>(FileDigest(path, digest, &progress));
            ADD_FAILURE() << "no error raised";
        } catch (const platform::EReadError& error) {
            EXPECT_TRUE(error.fileChanged());
            EXPECT_EQ(error.what(), "Cannot read file \"" + path.toStdString() + "\". The file changed while it was read.");
        }
        EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
    }
}

TEST_F(FileDigestTest, FileThatGrowsBeforeTheEndKeepsItsDigest) {
    // Far larger than what is read ahead, so that the growth comes before the reader's end.
    const QString path = MakeFile("growing", Bytes(100 * 65536));
    ProgressRecorder progress;
    // 50 is reported once, so the file grows once, from 6553600 to 6557696 bytes. The QFile closes
    // as the lambda ends, which writes the new bytes out before the digest goes on.
    progress.onProgress = [&](std::int32_t percent) {
        if (percent != 50) return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(Bytes(4096));
    };
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(path, digest, &progress), FileDigestResult::Written);
    QFile grown(path);
    ASSERT_TRUE(grown.open(QIODevice::ReadOnly));
    // The expected digest is that of the grown file, so the appended bytes must be included.
    EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(grown.readAll())));
}

// Files of /proc and /sys state a size of 0 or 4096 whatever they hold: read to their end, as
// md5sum reads them, and not taken for files that changed.
TEST_F(FileDigestTest, PseudoFilesAreDigestedToTheirEnd) {
    for (const char* path : {"/proc/version", "/proc/self/cmdline", "/sys/devices/system/cpu/possible"}) {
        QFile file(path);
        // A file that this system does not offer is passed over instead of failing the test.
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The content is read separately from the digest, so a file added to this list must read
        // the same twice in a row.
        const QByteArray content = file.readAll();
        ProgressRecorder progress;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(path, digest, &progress), FileDigestResult::Written) << path;
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content))) << path;
    }
}

TEST_F(FileDigestTest, RelativePathIsReportedAbsolute) {
    const QString path = MakeFile("relative", Bytes(10));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    // The working directory belongs to the whole process; the guard puts it back even when a check
    // ends the test early, and before the temporary folder is removed.
    const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
    EXPECT_EQ(platform::AbsolutePath(u"relative"), path.toStdU16String());
    // No folder "sub" exists, so the dots must be resolved in the text of the path and not by
    // looking at the disk.
    EXPECT_EQ(platform::AbsolutePath(u"./sub/../relative"), path.toStdU16String());
}


TEST_F(FileDigestTest, ErrorTextsNameTheCleanedPath) {
    MD5Digest digest;
    try {
        static_cast<void>(FileDigest("/tmp/./../proc/self/mem", digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read file \"/proc/self/mem\". Input/output error");
    }
}

TEST_F(FileDigestTest, StopRequestedEndsTheDigest) {
    const QString path = MakeFile("big", Bytes(100000));
    ProgressRecorder progress;
    // The stop is raised by the first step: 4096 of 100000 bytes is 4.096 percent, reported as 4.
    // No later percentage may follow, not even the closing 100.
    progress.onProgress = [&progress](std::int32_t percent) { progress.stop = percent > 0; };
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(path, digest, &progress), FileDigestResult::Cancelled);
    EXPECT_EQ(progress.percents, (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));

    // Asked before the open: nothing is opened, so not even an unreadable file is an error.
    ProgressRecorder stopped;
    stopped.stop = true;
    EXPECT_EQ(FileDigest("/proc/self/mem", digest, &stopped), FileDigestResult::Cancelled);
    EXPECT_EQ(stopped.percents, std::vector<std::int32_t>{0});
}

// Past 4 GiB, positions, sizes and the bit count all need 64 bits. The file is sparse,
// so it costs almost no disk; set ZORV_SKIP_LARGE_FILE=1 where even that is short.
TEST_F(FileDigestTest, LargeFileOver4GiB) {
    if (std::getenv("ZORV_SKIP_LARGE_FILE")) GTEST_SKIP() << "ZORV_SKIP_LARGE_FILE is set";
    // This is 4294971393 bytes; a size cut to 32 bits would be 4097.
    const qint64 size = (qint64{1} << 32) + 4097;
    QFile file(Path("sparse"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (!file.resize(size)) GTEST_SKIP() << "no room for a sparse 4 GiB file";
    // The marks sit on the first byte, the last byte below 4 GiB and the last byte of the file;
    // everything between reads as zeros. The first pair is spelled out because the list takes its
    // type from it.
    for (const auto& [offset, byte] : {std::pair{qint64{0}, 'Z'}, {(qint64{1} << 32) - 1, 'M'}, {size - 1, '5'}}) {
        file.seek(offset);
        file.write(&byte, 1);
    }
    file.close();
    ProgressRecorder progress;
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(Path("sparse"), digest, &progress), FileDigestResult::Written);
    EXPECT_EQ(DigestToHex(digest), "E42244B20F3458244FE13FC22C68483B");  // md5sum of the same bytes
    // Over a million steps of 4096 bytes still give each percentage once: 0 to 100, and the
    // closing 100.
    EXPECT_EQ(progress.percents.size(), 102u);
}

// However large the file, the digest holds only a window of it in the program's memory: a digest
// of many GiB must not take a desktop's memory, nor show as that many GiB in `top`. A sparse file
// costs no disk, and its pages in the system's cache count as a written file's do once mapped.
TEST_F(FileDigestTest, ResidentMemoryStaysBoundedWhateverTheFileSize) {
    constexpr qint64 size = qint64{1} << 30;
    QFile file(Path("sparse"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (!file.resize(size)) GTEST_SKIP() << "no room for a sparse 1 GiB file";
    file.close();
    ASSERT_TRUE(ResetPeakResident());
    const std::int64_t before = StatusBytes("VmRSS:");
    ASSERT_GT(before, 0);
    ProgressRecorder progress;
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(Path("sparse"), digest, &progress), FileDigestResult::Written);
    EXPECT_EQ(DigestToHex(digest), "CD573CFAACE07E7949BC0C46028904FF");  // md5sum of 1 GiB of zeros
    EXPECT_LT(StatusBytes("VmHWM:") - before, std::int64_t{100} << 20) << "peak resident bytes beyond those before";
}

TEST(ProgressPercent, RoundsHalfToEven) {
    // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4. A
    // size of 0 gives 0 instead of a division by zero. With a position of 2^62, multiplying by 100
    // in 64 bits would overflow. 21474836 of 1 gives 2147483600, which still fits in 32 bits; one
    // more gives 2147483700, which does not.
    const struct {
        std::int64_t position, size;
        std::int32_t percent;
    } cases[] = {
        {0, 0, 0},       {5, 0, 0},        {4096, 10000, 41},   {8192, 10000, 82}, {4096, 4097, 100},
        {1, 200, 0},     {3, 200, 2},      {5, 200, 2},         {7, 200, 4},       {10000, 10000, 100},
        {std::int64_t{1} << 62, INT64_MAX, 50},
        // A file that shrank while it was read: beyond the 32-bit range the evaluation fails, giving 0.
        {21474836, 1, 2147483600}, {21474837, 1, 0}, {INT64_MAX, 1, 0}, {4096, -1, -409600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressPercent(c.position, c.size), c.percent) << c.position << " of " << c.size;
    }
}

TEST(DigestToHex, TwoUppercaseDigitsPerByte) {
    // The braces zero the bytes not set below, which the expected text relies on. 0x0a shows that
    // a leading zero is kept, and byte 15 that the last byte ends the text.
    MD5Digest digest{};
    digest.Bytes[0] = 0x00;
    digest.Bytes[1] = 0xff;
    digest.Bytes[2] = 0x0a;
    digest.Bytes[15] = 0xc3;
    EXPECT_EQ(DigestToHex(digest), "00FF0A000000000000000000000000C3");
}

TEST(StringDigest, OfEmptyAndOfAbc) {
    // Fixed, well-known MD5 values: most file tests compare against StringDigest, so it needs a
    // check that does not depend on itself.
    EXPECT_EQ(DigestToHex(StringDigest({})), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(DigestToHex(StringDigest("abc")), "900150983CD24FB0D6963F7D28E17F72");
}


}  // namespace
