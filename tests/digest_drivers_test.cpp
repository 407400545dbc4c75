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
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "digest/digest_drivers.h"
#include "platform/os/files.h"
#include "platform/qt/messages.h"

namespace {

using platform::WindowMessageEvent;

// Stands in for the main window: records every WM_DIGESTPROGRESS it receives.
class ProgressRecorder : public QObject {
public:
    std::vector<std::intptr_t> percents;
    std::function<void(std::intptr_t)> onProgress;

    bool event(QEvent* event) override {
        if (event->type() != WindowMessageEvent::EventType()) return QObject::event(event);
        const auto* message = static_cast<WindowMessageEvent*>(event);
        EXPECT_EQ(message->message(), WM_DIGESTPROGRESS);
        EXPECT_EQ(message->lParam(), 0);
        percents.push_back(message->wParam());
        if (onProgress) onProgress(message->wParam());
        return true;
    }
};

using Clock = std::chrono::steady_clock;

// A message that posts itself again each time it is handled: every round of message
// processing handles exactly one, so its arrival times show when messages were handled.
class Pinger : public QObject {
public:
    Pinger() { Post(); }
    std::vector<Clock::time_point> delivered;

    bool event(QEvent* event) override {
        if (event->type() != kType) return QObject::event(event);
        delivered.push_back(Clock::now());
        Post();
        return true;
    }

private:
    static inline const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());
    void Post() { QCoreApplication::postEvent(this, new QEvent(kType)); }
};

class FileDigestTest : public ::testing::Test {
protected:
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

QByteArray Bytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    return bytes;
}

MD5Digest Unwritten() {
    MD5Digest digest;
    std::fill(std::begin(digest.Bytes), std::end(digest.Bytes), 0x5a);
    return digest;
}

TEST_F(FileDigestTest, NotificationSequences) {
    const struct {
        int size;
        std::vector<std::intptr_t> expected;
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
        ProgressRecorder window;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(&window, MakeFile(QString::number(c.size), content), digest), FileDigestResult::Written);
        EXPECT_EQ(window.percents, c.expected);
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content)));
    }
}

TEST_F(FileDigestTest, EmptyFileHasTheDigestOfEmptyInput) {
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(nullptr, MakeFile("empty", {}), digest), FileDigestResult::Written);
    EXPECT_EQ(DigestToHex(digest), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST_F(FileDigestTest, NullWindowPostsAndProcessesNothing) {
    // A message that waits in the queue shows whether anything processed it.
    ProgressRecorder bystander;
    platform::PostWindowMessage(&bystander, WM_DIGESTPROGRESS, 7, 0);
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(nullptr, MakeFile("data", Bytes(10000)), digest), FileDigestResult::Written);
    EXPECT_TRUE(bystander.percents.empty());
    EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(Bytes(10000))));
    QCoreApplication::processEvents();
    EXPECT_EQ(bystander.percents, std::vector<std::intptr_t>{7});
}

TEST_F(FileDigestTest, PathsThatNameNoRegularFileAreLeftAlone) {
    ASSERT_EQ(::mkfifo(Path("fifo").toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {QString(), Path("missing"), folder_.path(), Path("fifo"), QString("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        ProgressRecorder window;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(&window, path, digest), FileDigestResult::NotARegularFile);
        EXPECT_TRUE(window.percents.empty());
        EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
    }
}

TEST_F(FileDigestTest, FileThatCannotBeOpenedRaisesAfterTheZeroNotification) {
    const QString path = MakeFile("locked", Bytes(100));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0), 0);
    // Once the existence test is passed, this thread looks at files as an ordinary user, to whom
    // a file of mode 000 is closed (root would read it anyway).
    ProgressRecorder window;
    window.onProgress = [](std::intptr_t) { ::setfsuid(65534); };
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(&window, path, digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + path.toStdString() + "\". Permission denied");
        EXPECT_FALSE(error.fileMissing());
    }
    ::setfsuid(::getuid());
    EXPECT_EQ(window.percents, std::vector<std::intptr_t>{0});
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FileDeletedBeforeTheOpenIsReportedAsMissing) {
    const QString path = MakeFile("vanishing", Bytes(100));
    ProgressRecorder window;
    window.onProgress = [&](std::intptr_t) { QFile::remove(path); };
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(&window, path, digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EFOpenError& error) {
        EXPECT_TRUE(error.fileMissing());
    }
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FailedReadRaisesInsteadOfDigestingWhatWasRead) {
    // A regular file whose reads fail: the process's memory at address 0.
    ProgressRecorder window;
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(&window, "/proc/self/mem", digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read file \"/proc/self/mem\". Input/output error");
    }
    EXPECT_EQ(window.percents, std::vector<std::intptr_t>{0});
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FileThatChangesSizeWhileReadIsAReadFailure) {
    const QString path = MakeFile("shrinking", Bytes(100 * 4096));
    ProgressRecorder window;
    window.onProgress = [&](std::intptr_t percent) {
        if (percent == 50) {
            ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 4096 * 10), 0);
        }
    };
    MD5Digest digest = Unwritten();
    try {
        static_cast<void>(FileDigest(&window, path, digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EReadError& error) {
        EXPECT_TRUE(error.fileChanged());
        EXPECT_EQ(error.what(), "Cannot read file \"" + path.toStdString() + "\". The file changed while it was read.");
    }
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

TEST_F(FileDigestTest, FileThatGrowsBeforeTheEndKeepsItsDigest) {
    const QString path = MakeFile("growing", Bytes(100 * 4096));
    ProgressRecorder window;
    window.onProgress = [&](std::intptr_t percent) {
        if (percent != 50) return;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(Bytes(4096));
    };
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(&window, path, digest), FileDigestResult::Written);
    QFile grown(path);
    ASSERT_TRUE(grown.open(QIODevice::ReadOnly));
    EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(grown.readAll())));
}

// Files of /proc and /sys state a size of 0 or 4096 whatever they hold: read to their end, as
// md5sum reads them, and not taken for files that changed.
TEST_F(FileDigestTest, PseudoFilesAreDigestedToTheirEnd) {
    for (const char* path : {"/proc/version", "/proc/self/cmdline", "/sys/devices/system/cpu/possible"}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray content = file.readAll();
        ProgressRecorder window;
        MD5Digest digest = Unwritten();
        EXPECT_EQ(FileDigest(&window, path, digest), FileDigestResult::Written) << path;
        EXPECT_EQ(DigestToHex(digest), DigestToHex(StringDigest(content))) << path;
    }
}

TEST_F(FileDigestTest, RelativePathIsReportedAbsolute) {
    const QString path = MakeFile("relative", Bytes(10));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
    EXPECT_EQ(platform::AbsolutePath(u"relative"), path.toStdU16String());
    EXPECT_EQ(platform::AbsolutePath(u"./sub/../relative"), path.toStdU16String());
}

TEST(AbsolutePath, CleanedOfDotsAndRepeatedSlashes) {
    const struct {
        const char16_t* path;
        const char16_t* cleaned;
    } cases[] = {
        {u"/tmp/./../proc/self/mem", u"/proc/self/mem"}, {u"/../..", u"/"},   {u"//a///b/", u"/a/b"},
        {u"/a/b/../../c/.", u"/c"},                      {u"/a/.b/..c", u"/a/.b/..c"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::AbsolutePath(c.path), c.cleaned);
}

TEST_F(FileDigestTest, ErrorTextsNameTheCleanedPath) {
    MD5Digest digest;
    try {
        static_cast<void>(FileDigest(nullptr, "/tmp/./../proc/self/mem", digest));
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EReadError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot read file \"/proc/self/mem\". Input/output error");
    }
}

TEST_F(FileDigestTest, ClosingTheApplicationStopsTheReading) {
    const QString path = MakeFile("big", Bytes(100000));
    ProgressRecorder window;
    window.onProgress = [](std::intptr_t percent) {
        if (percent > 0) platform::SetApplicationTerminated(true);
    };
    MD5Digest digest = Unwritten();
    const FileDigestResult result = FileDigest(&window, path, digest);
    platform::SetApplicationTerminated(false);
    EXPECT_EQ(result, FileDigestResult::Cancelled);
    EXPECT_EQ(window.percents, (std::vector<std::intptr_t>{0, 4}));
    EXPECT_EQ(DigestToHex(digest), DigestToHex(Unwritten()));
}

// Past 4 GiB, positions, sizes and the bit count all need 64 bits. The file is sparse,
// so it costs almost no disk; set ZORV_SKIP_LARGE_FILE=1 where even that is short.
TEST_F(FileDigestTest, LargeFileOver4GiB) {
    if (std::getenv("ZORV_SKIP_LARGE_FILE")) GTEST_SKIP() << "ZORV_SKIP_LARGE_FILE is set";
    const qint64 size = (qint64{1} << 32) + 4097;
    QFile file(Path("sparse"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (!file.resize(size)) GTEST_SKIP() << "no room for a sparse 4 GiB file";
    for (const auto& [offset, byte] : {std::pair{qint64{0}, 'Z'}, {(qint64{1} << 32) - 1, 'M'}, {size - 1, '5'}}) {
        file.seek(offset);
        file.write(&byte, 1);
    }
    file.close();
    ProgressRecorder window;
    std::vector<Clock::time_point> notified;
    window.onProgress = [&](std::intptr_t) { notified.push_back(Clock::now()); };
    Pinger pinger;
    MD5Digest digest = Unwritten();
    EXPECT_EQ(FileDigest(&window, Path("sparse"), digest), FileDigestResult::Written);
    EXPECT_EQ(DigestToHex(digest), "E42244B20F3458244FE13FC22C68483B");  // md5sum of the same bytes
    EXPECT_EQ(window.percents.size(), 102u);

    // Each percent takes long here; the window must still be answered in between, at least
    // once well inside every stretch of more than 100 ms between two notifications (the rounds
    // that deliver the notifications themselves come within a hair of them).
    const auto margin = std::chrono::milliseconds(10);
    for (std::size_t i = 1; i < notified.size(); ++i) {
        if (notified[i] - notified[i - 1] <= std::chrono::milliseconds(100)) continue;
        const bool answered = std::any_of(pinger.delivered.begin(), pinger.delivered.end(), [&](Clock::time_point t) {
            return t > notified[i - 1] + margin && t < notified[i] - margin;
        });
        EXPECT_TRUE(answered) << "no messages handled between notifications " << i - 1 << " and " << i;
    }
}

TEST(ProgressPercent, RoundsHalfToEven) {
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
    MD5Digest digest{};
    digest.Bytes[0] = 0x00;
    digest.Bytes[1] = 0xff;
    digest.Bytes[2] = 0x0a;
    digest.Bytes[15] = 0xc3;
    EXPECT_EQ(DigestToHex(digest), "00FF0A000000000000000000000000C3");
}

TEST(StringDigest, OfEmptyAndOfAbc) {
    EXPECT_EQ(DigestToHex(StringDigest({})), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(DigestToHex(StringDigest("abc")), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(FileExists, OnlyRegularFilesAfterLinks) {
    QTemporaryDir folder;
    const QString file = folder.filePath("file");
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink(file.toLocal8Bit().constData(), folder.filePath("link").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("nowhere", folder.filePath("dangling").toLocal8Bit().constData()), 0);
    const struct {
        QString path;
        bool exists;
    } cases[] = {
        {file, true},  {folder.filePath("link"), true}, {folder.filePath("dangling"), false},
        {folder.path(), false}, {"/dev/null", false}, {"", false}, {folder.filePath("missing"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::FileExists(c.path.toStdU16String()), c.exists) << c.path.toStdString();
}

}  // namespace
