// SPDX-License-Identifier: MIT
// Checksum lists: the lines of every form, the multi-buffer kernel lane by lane, and files
// digested in batches.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "jobs/checksum_list.h"
#include "jobs/digest_drivers.h"
#include "jobs/file_batch.h"
#include "engine/md5_constants.h"
#include "engine/md5_lanes.h"

namespace {

using Kind = ChecksumLine::Kind;

const char* const kAbc = "900150983cd24fb0d6963f7d28e17f72";

std::string Hex(const MD5Digest& digest) { return DigestToHex(digest).toLower().toStdString(); }

// Each line read after the ones before it in the same list: the first untagged line sets how
// digest and name are parted.
TEST(ChecksumListParser, EveryFormOfLine) {
    const std::string abc = kAbc;
    const struct {
        const char* row;
        std::vector<std::string> lines;
        Kind kind;  // of the last line
        std::string name;
    } cases[] = {
        {"text mode", {abc + "  a.txt"}, Kind::Entry, "a.txt"},
        {"binary mark", {abc + " *a b.iso"}, Kind::Entry, "a b.iso"},
        {"upper-case digits", {"900150983CD24FB0D6963F7D28E17F72  a.txt"}, Kind::Entry, "a.txt"},
        {"leading blanks", {"  " + abc + "  a.txt"}, Kind::Entry, "a.txt"},
        {"a tab, then the mark", {abc + "\t*a.txt"}, Kind::Entry, "a.txt"},
        {"one blank (md5 -r)", {abc + " a.txt"}, Kind::Entry, "a.txt"},
        {"one blank keeps a second", {abc + " a.txt", abc + "  a.txt"}, Kind::Entry, " a.txt"},
        {"two blanks want the mark", {abc + "  a.txt", abc + " a.txt"}, Kind::Improper, ""},
        {"escaped line end and backslash", {"\\" + abc + "  new\\nline\\\\x"}, Kind::Entry, "new\nline\\x"},
        {"escaped carriage return", {"\\" + abc + "  a\\rb"}, Kind::Entry, "a\rb"},
        {"unknown escape", {"\\" + abc + "  a\\tb"}, Kind::Improper, ""},
        {"backslash at the end", {"\\" + abc + "  a\\"}, Kind::Improper, ""},
        {"unescaped backslash kept", {abc + "  back\\slash"}, Kind::Entry, "back\\slash"},
        {"BSD tag", {"MD5 (a.txt) = " + abc}, Kind::Entry, "a.txt"},
        {"BSD tag, tight", {"MD5(a (1).txt)=" + abc}, Kind::Entry, "a (1).txt"},
        {"BSD tag, lower-case md5", {"md5 (a.txt) = " + abc}, Kind::Improper, ""},
        {"SHA-256 tag", {"SHA256 (a.txt) = " + abc}, Kind::Improper, ""},
        {"SHA-256 line", {"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  a.txt"}, Kind::Improper, ""},
        {"33 digits", {abc + "0  a.txt"}, Kind::Improper, ""},
        {"no name, so one blank and a name of one", {abc + "  "}, Kind::Entry, " "},
        {"no name at all", {abc + " "}, Kind::Improper, ""},
        {"garbage", {"not a checksum"}, Kind::Improper, ""},
        {"comment", {"# " + abc + "  a.txt"}, Kind::Skipped, ""},
        {"empty line", {""}, Kind::Skipped, ""},
        // md5sum's rules, met side by side with md5sum -c:
        {"blanks only", {abc + "  a", " \t"}, Kind::Improper, ""},
        {"comment after blanks", {abc + "  a", "  # note"}, Kind::Improper, ""},
        {"BSD tag, two blanks", {"MD5  (a) = " + abc}, Kind::Improper, ""},
        {"BSD tag, a tab", {"MD5\t(a) = " + abc}, Kind::Improper, ""},
        {"BSD tag, blank after the digest", {"MD5 (a) = " + abc + " "}, Kind::Improper, ""},
        {"BSD tag, empty name", {"MD5 () = " + abc}, Kind::Entry, ""},
        {"BSD tag, a NUL after the digest", {"MD5 (a) = " + abc + std::string(1, '\0') + "x"}, Kind::Entry, "a"},
        {"BSD tag, a NUL inside the digest", {"MD5 (a) = " + abc.substr(0, 31) + std::string(1, '\0') + "2"}, Kind::Improper, ""},
        {"name ends at a NUL", {abc + "  a" + std::string(1, '\0') + "b"}, Kind::Entry, "a"},
        {"NUL in an escaped name", {"\\" + abc + "  a" + std::string(1, '\0') + "b"}, Kind::Improper, ""},
        {"one blank, one character", {abc + " *"}, Kind::Entry, "*"},
    };
    for (const auto& c : cases) {
        ChecksumListParser parser;
        ChecksumLine line;
        for (const std::string& text : c.lines) line = parser.Parse(text);
        EXPECT_EQ(line.kind, c.kind) << c.row;
        EXPECT_EQ(line.name, c.name) << c.row;
        if (c.kind == Kind::Entry) {
            EXPECT_EQ(Hex(line.expected), abc) << c.row;
        }
    }
}

TEST(LineSource, LinesInBoundedMemory) {
    const std::string text = "one\r\ntwo\n\n" + std::string(5000, 'x') + "\nlast";
    std::size_t at = 0;
    LineSource lines(
        [&](char* buffer, std::size_t size) {
            const std::size_t count = std::min<std::size_t>({size, text.size() - at, 7});  // a trickle
            std::memcpy(buffer, text.data() + at, count);
            at += count;
            return count;
        },
        1000);
    std::vector<std::string> read;
    for (std::string line; lines.Next(line);) read.push_back(line);
    EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "", "\n", "last"}));
}

// The limit counts the line's bytes without its line end, a CR LF's CR included in neither.
TEST(ChecksumListReader, LongestLineIsExact) {
    const std::size_t longest = ChecksumListReader::kLongestLine;
    const std::string digest = std::string(kAbc) + "  ";
    const struct {
        const char* row;
        std::size_t length;
        const char* end;
        Kind kind;
    } cases[] = {
        {"at the limit", longest, "\n", Kind::Entry},
        {"at the limit, CR LF", longest, "\r\n", Kind::Entry},
        {"at the limit, no line end", longest, "", Kind::Entry},
        {"one byte more", longest + 1, "\n", Kind::Improper},
        {"one byte more, CR LF", longest + 1, "\r\n", Kind::Improper},
        {"one byte more, no line end", longest + 1, "", Kind::Improper},
    };
    for (const auto& c : cases) {
        const std::string text =
            digest + std::string(c.length - digest.size(), 'n') + c.end + (*c.end ? std::string(kAbc) + "  next\n" : "");
        std::size_t at = 0;
        ChecksumListReader reader("MD5SUMS", [&](char* buffer, std::size_t size) {
            const std::size_t count = std::min(size, text.size() - at);
            std::memcpy(buffer, text.data() + at, count);
            at += count;
            return count;
        });
        ChecksumLine line;
        ASSERT_TRUE(reader.Next(line)) << c.row;
        EXPECT_EQ(line.kind, c.kind) << c.row;
        if (c.kind == Kind::Entry) {
            EXPECT_EQ(line.name.size(), c.length - digest.size()) << c.row;
        } else {
            EXPECT_EQ(reader.LineText(), "\n") << c.row << ": too long to be kept";
        }
        if (*c.end) {
            ASSERT_TRUE(reader.Next(line)) << c.row;
            EXPECT_EQ(line.name, "next") << c.row << ": the line after it is read whole";
            EXPECT_EQ(reader.LineNumber(), 2u) << c.row;
        }
    }
}

// NAME.MD5 holds the digest of NAME; ".md5" names no file and makes no entry (its name would
// be empty). Each line is given as it stands too, for the user to see an improper one.
TEST(ChecksumListReader, OnlyDigestIsTheEntryOfTheListsSubject) {
    const struct {
        const char* row;
        const char* listName;
        std::string content;
        std::vector<std::tuple<Kind, std::string, std::string>> lines;  // kind, name, line
    } cases[] = {
        {"NAME.MD5", "dir/image.iso.MD5", kAbc, {{Kind::Entry, "image.iso", kAbc}}},
        {"NAME.MD5, line end", "image.iso.md5", std::string(kAbc) + "\r\n", {{Kind::Entry, "image.iso", kAbc}}},
        {"a second line", "image.iso.md5", std::string(kAbc) + "\n#\n", {{Kind::Improper, "", kAbc}}},
        {"a second, improper line", "image.iso.md5", std::string(kAbc) + "\nx\n",
         {{Kind::Improper, "", kAbc}, {Kind::Improper, "", "x"}}},
        {"no subject", "./.md5", kAbc, {{Kind::Improper, "", kAbc}}},
        {"not the program's own", "MD5SUMS", kAbc, {{Kind::Improper, "", kAbc}}},
    };
    for (const auto& c : cases) {
        std::size_t at = 0;
        ChecksumListReader reader(c.listName, [&](char* buffer, std::size_t size) {
            const std::size_t count = std::min(size, c.content.size() - at);
            std::memcpy(buffer, c.content.data() + at, count);
            at += count;
            return count;
        });
        std::vector<std::tuple<Kind, std::string, std::string>> lines;
        for (ChecksumLine line; reader.Next(line);) lines.emplace_back(line.kind, line.name, reader.LineText());
        EXPECT_EQ(lines, c.lines) << c.row;
    }
}

TEST(SignatureFileSubject, OnlyTheProgramsOwnSuffix) {
    EXPECT_EQ(SignatureFileSubject("dir/image.iso.MD5"), "dir/image.iso");
    EXPECT_EQ(SignatureFileSubject("image.iso.md5"), "image.iso");
    EXPECT_EQ(SignatureFileSubject("MD5SUMS"), std::nullopt);
    EXPECT_EQ(SignatureFileSubject(".md5"), std::nullopt);
}

QByteArray Bytes(std::size_t size, int seed) {
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[static_cast<qsizetype>(i)] = static_cast<char>(i * 31 + seed * 7 + (i >> 8));
    return bytes;
}

// Each lane its own message; every lane's digest is the one-file kernel's.
class LaneKernelTest : public ::testing::TestWithParam<int> {};

TEST_P(LaneKernelTest, EachLaneIsTheOneFileDigest) {
    const md5::LaneKernelInfo kernel = md5::LaneKernelOfWidth(GetParam());
    if (!kernel.kernel) GTEST_SKIP() << GetParam() << " lanes are not available on this processor";
    constexpr std::size_t kBlocks = 37;
    std::vector<QByteArray> messages;
    md5::LaneStates states{};
    const std::uint8_t* blocks[md5::kMaxLanes];
    for (int lane = 0; lane < kernel.lanes; ++lane) {
        messages.push_back(Bytes(kBlocks * 64, lane));
        blocks[lane] = reinterpret_cast<const std::uint8_t*>(messages.back().constData());
        for (int w = 0; w < 4; ++w) states.words[w][lane] = md5::kInitialState[w];
    }
    // In two calls, as a batch feeds them.
    kernel.kernel(states, blocks, 20);
    for (int lane = 0; lane < kernel.lanes; ++lane) blocks[lane] += 20 * 64;
    kernel.kernel(states, blocks, kBlocks - 20);
    for (int lane = 0; lane < kernel.lanes; ++lane) {
        std::uint32_t state[4];
        for (int w = 0; w < 4; ++w) state[w] = states.words[w][lane];
        MD5Context context;
        MD5Resume(context, state, kBlocks);
        MD5Digest digest;
        MD5Final(context, digest);
        EXPECT_EQ(Hex(digest), Hex(StringDigest(messages[static_cast<std::size_t>(lane)]))) << "lane " << lane;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, LaneKernelTest, ::testing::Values(1, 4, 8, 16),
                         [](const auto& info) { return "Lanes" + std::to_string(info.param); });

// Files of different lengths, ending in different blocks, and files that fail, digested at once.
TEST(DigestFileBatch, EveryFileAsIfAlone) {
    QTemporaryDir folder;
    std::vector<std::pair<std::u16string, QByteArray>> files;
    const std::size_t sizes[] = {0, 1, 55, 56, 63, 64, 65, 4095, 65536 - 1, 65536, 65536 + 1, 200000, 3 * 65536 + 17};
    for (int round = 0; round < 3; ++round) {  // more files than lanes
        for (const std::size_t size : sizes) {
            const QString path = folder.filePath(QString("%1-%2").arg(round).arg(size));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            const QByteArray content = Bytes(size, round);
            file.write(content);
            files.emplace_back(path.toStdU16String(), content);
        }
    }
    const std::size_t good = files.size();
    ASSERT_EQ(::mkfifo(folder.filePath("fifo").toLocal8Bit().constData(), 0600), 0);
    files.emplace_back(folder.filePath("missing").toStdU16String(), QByteArray());
    files.emplace_back(folder.filePath("fifo").toStdU16String(), QByteArray());
    files.emplace_back(folder.path().toStdU16String(), QByteArray());

    for (const unsigned threads : {1u, 2u}) {
        std::map<std::size_t, FileBatchResult> results;
        BytesCount bytes;
        FileBatch batch(
            [&](std::span<const FileBatchResult> done) {
                for (const FileBatchResult& result : done) EXPECT_TRUE(results.emplace(result.id, result).second);
            },
            {}, &bytes, threads);
        for (std::size_t i = 0; i < files.size(); ++i) ASSERT_TRUE(batch.Add(i, files[i].first));
        batch.Finish();
        ASSERT_EQ(results.size(), files.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < good; ++i) {
            EXPECT_EQ(results[i].outcome, FileBatchResult::Outcome::Digest) << i;
            EXPECT_EQ(Hex(results[i].digest), Hex(StringDigest(files[i].second))) << files[i].second.size();
            total += static_cast<std::uint64_t>(files[i].second.size());
        }
        EXPECT_EQ(bytes.Done(), total);
        EXPECT_EQ(results[good].outcome, FileBatchResult::Outcome::CannotOpen);
        EXPECT_EQ(results[good].reason, "No such file or directory");
        EXPECT_EQ(results[good + 1].outcome, FileBatchResult::Outcome::CannotOpen) << "a FIFO is refused, never waited on";
        EXPECT_EQ(results[good + 2].outcome, FileBatchResult::Outcome::CannotOpen);
    }
}

// A file cut short while the batch reads it: told as changed, never given a digest. The cut
// comes as the small file beside it ends, after the large one's first piece was read.
TEST(DigestFileBatch, FileCutShortWhileReadIsChanged) {
    QTemporaryDir folder;
    const QString large = folder.filePath("large"), small = folder.filePath("small");
    for (const auto& [path, size] : {std::pair{large, 200000}, std::pair{small, 1}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes(static_cast<std::size_t>(size), 1));
    }
    const std::u16string paths[] = {large.toStdU16String(), small.toStdU16String()};
    std::map<std::size_t, FileBatchResult> results;
    FileBatch batch(
        [&](std::span<const FileBatchResult> done) {
            for (const FileBatchResult& result : done) {
                if (result.id == 1) {
                    EXPECT_TRUE(QFile(large).resize(10));
                }
                results.emplace(result.id, result);
            }
        },
        {}, nullptr, 1);
    std::vector<FileBatchFile> both = {{0, paths[0], {}}, {1, paths[1], {}}};
    ASSERT_TRUE(batch.Add(both));
    batch.Finish();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].outcome, FileBatchResult::Outcome::Digest);
    EXPECT_EQ(results[0].outcome, FileBatchResult::Outcome::Changed);
}

}  // namespace
