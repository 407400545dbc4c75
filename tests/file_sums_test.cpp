// SPDX-License-Identifier: MIT
// Making a checksum list: what a walk of a tree gives (its order and its special entries) and the
// digests told in that order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

#include "digest/checksum_format.h"
#include "digest/file_sums.h"

namespace {

using Kind = SumItem::Kind;

class FileSums : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    std::string Path(const std::string& name) const { return folder_.path().toStdString() + "/" + name; }
    // Through the system itself: a name may hold bytes that are no text.
    void Write(const std::string& name, const std::string& bytes) const {
        const int file = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
    }
    void Folder(const std::string& name) const { ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0); }
    void Link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
    }

    // Each item as "kind name".
    std::vector<std::string> Walked(const std::vector<std::string>& names, bool walk = true,
                                    bool readStreams = true) const {
        std::vector<std::string> shown;
        for (const SumItem& item : SumItems(names, folder_.path().toStdString(), walk, {}, readStreams)) {
            static const char* const kKinds[] = {"file", "stream", "folder", "skipped", "unlistable"};
            shown.push_back(std::string(kKinds[static_cast<int>(item.kind)]) + " " + item.name);
        }
        return shown;
    }

    QTemporaryDir folder_;
};

TEST_F(FileSums, WalkGoesFolderByFolderInByteOrder) {
    for (const char* name : {"b", "B", "a", "\xc3\xa5", "\xff", "-dash", "sp ace"}) Write(name, "x");
    Folder("m");
    Write("m/z", "z");
    Folder("m/n");
    Write("m/n/y", "y");
    Write("m/a", "a");
    EXPECT_EQ(Walked({"."}), (std::vector<std::string>{"file ./-dash", "file ./B", "file ./a", "file ./b", "file ./m/a",
                                                       "file ./m/n/y", "file ./m/z", "file ./sp ace",
                                                       "file ./\xc3\xa5", "file ./\xff"}));
    EXPECT_EQ(Walked({"m/"}), (std::vector<std::string>{"file m/a", "file m/n/y", "file m/z"}));
}

TEST_F(FileSums, SpecialEntries) {
    Folder("tree");
    Write("tree/file", "f");
    Link("file", "tree/link to file");
    Link("..", "tree/loop");              // a link to a folder above: never followed
    Link("missing", "tree/dangling");     // digested, so its open tells what is wrong
    ASSERT_EQ(::mkfifo(Path("tree/fifo").c_str(), 0600), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("tree/socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* row;
        std::vector<std::string> names;
        bool walk;
        std::vector<std::string> items;
    } cases[] = {
        {"walked", {"tree"}, true,
         {"file tree/dangling", "skipped tree/fifo", "file tree/file", "file tree/link to file", "skipped tree/socket"}},
        {"a folder without the walk", {"tree"}, false, {"folder tree"}},
        {"a link to a folder named by the user is walked", {"tree/loop"}, true,
         {"file tree/loop/tree/dangling", "skipped tree/loop/tree/fifo", "file tree/loop/tree/file",
          "file tree/loop/tree/link to file", "skipped tree/loop/tree/socket"}},
        {"a FIFO named by the user is read", {"tree/fifo"}, true, {"stream tree/fifo"}},
        {"standard input", {"-"}, false, {"stream -"}},
        {"a missing name", {"nothing here"}, true, {"file nothing here"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Walked(c.names, c.walk), c.items) << c.row;
    // A click in a file manager must not hang: a FIFO named is skipped, "-" is a file's name.
    EXPECT_EQ(Walked({"tree/fifo", "-"}, true, false), (std::vector<std::string>{"skipped tree/fifo", "file -"}));
    ::close(listening);
}

class Collected : public SumSink {
public:
    void Digested(const SumItem& item, const MD5Digest& digest) override {
        told.push_back(item.name + " " + LowercaseHex(digest));
    }
    void Failed(const SumItem& item, const std::string& reason) override { told.push_back(item.name + " ! " + reason); }
    void Changed(const SumItem& item) override { told.push_back(item.name + " changed"); }
    void Skipped(const SumItem& item) override { told.push_back(item.name + " skipped"); }
    std::vector<std::string> told;
};

// Many files of different sizes are digested at once and still told in the walk's order.
TEST_F(FileSums, DigestsAreToldInOrder) {
    std::vector<std::string> expected;
    Folder("d");
    for (int i = 0; i < 60; ++i) {
        const std::string name = "d/f" + std::to_string(100 + i);
        const std::string bytes(static_cast<std::size_t>((i * 7919) % 150000), static_cast<char>('a' + i % 26));
        Write(name, bytes);
        MD5Context context;
        MD5Init(context);
        MD5Update(context, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::int32_t>(bytes.size()));
        MD5Digest digest;
        MD5Final(context, digest);
        expected.push_back(name + " " + LowercaseHex(digest));
        if (i == 30) {
            Link("gone", "d/f130x");
            expected.push_back("d/f130x ! No such file or directory");
        }
    }
    ASSERT_EQ(::mkfifo(Path("d/g-fifo").c_str(), 0600), 0);
    expected.push_back("d/g-fifo skipped");
    const std::string base = folder_.path().toStdString();
    Collected sink;
    std::atomic<std::uint64_t> bytes{0};
    EXPECT_TRUE(DigestSumItems(SumItems({"d"}, base, true), base, sink, &bytes));
    EXPECT_EQ(sink.told, expected);
    EXPECT_GT(bytes.load(), 0u);
}

TEST(ChecksumLineText, AsMd5sumWritesIt) {
    MD5Digest digest{};
    for (int i = 0; i < 16; ++i) digest.Bytes[i] = static_cast<std::uint8_t>(i * 17);
    const std::string hex = "00112233445566778899aabbccddeeff";
    const struct {
        const char* row;
        const char* name;
        ChecksumLineStyle style;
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
