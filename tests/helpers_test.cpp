// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "cli/command_line.h"
#include "gui/start_file.h"
#include "text/comparison.h"
#include "text/numbers.h"
#include "gui/etched_lines.h"
#include "text/language.h"
#include "gui/status_color.h"
#include "text/text_helpers.h"
#include "platform/os/text_encoding.h"
#include "platform/os/user_locale.h"
#include "platform/qt/canvas.h"
#include "read_all.h"

namespace {

// Each UTF-16 code unit becomes one byte holding its low eight bits, and widening turns each byte
// back into U+0000 to U+00FF. The round trip therefore gives the text back only when each unit is
// at most 0xFF.
TEST(NarrowAndWidenText, KeepTheLowByteOfEachCodeUnit) {
    EXPECT_EQ(NarrowText(QString()), QByteArray());
    EXPECT_EQ(WidenText(QByteArray()), QString());
    const QString text = QStringLiteral("a\u00e4\u20ac\u0100") + QChar(0xd83d) + QChar(0xde00);
    // Traced unit by unit: 'a' gives 61, U+00E4 gives E4, U+20AC gives AC, U+0100 gives 00, and
    // the surrogates D83D and DE00 give 3D and 00, one byte each and not one for the pair. The
    // length 6 is passed because the array holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(NarrowText(text), QByteArray("a\xe4\xac\x00\x3d\x00", 6));
    EXPECT_EQ(WidenText(QByteArray("\x00\xe9\xff", 3)), QString(QChar(0)) + QChar(0xe9) + QChar(0xff));
    const QString latin1 = QStringLiteral("Räksmörgås \u00ff\r\n");
    EXPECT_EQ(WidenText(NarrowText(latin1)), latin1);
    // U+0100 narrows to 00 and comes back as U+0000, so the loss is silent: nothing in the result
    // tells that a character was changed.
    EXPECT_NE(WidenText(NarrowText(QStringLiteral("\u0100"))), QStringLiteral("\u0100"));
}

// Unlike NarrowText, this one reports text it can't hold instead of cutting it. The result must be
// checked by the caller, since the bytes are expected only after true; what a refused call leaves
// in the array isn't checked here.
TEST(AppendSingleByteText, NarrowsOnlyTextWithinLatin1) {
    QByteArray bytes;
    ASSERT_TRUE(AppendSingleByteText(QStringLiteral("a\u00a0b\u00ff"), bytes));
    // The literal is split after \xa0 because 'b' is itself a hex digit: written together, the
    // compiler would read \xa0b as one escape.
    EXPECT_EQ(bytes, QByteArray("a\xa0" "b\xff"));
    ASSERT_TRUE(AppendSingleByteText(QStringLiteral("\r\n"), bytes));
    EXPECT_EQ(bytes, QByteArray("a\xa0" "b\xff\r\n")) << "appended, not replaced";
    // U+0100 is the first value past the range. The others have harmless-looking low bytes, such
    // as 28, a parenthesis, for U+2028, so a check of the low byte alone would let them through.
    // The leading "ab" puts the bad character after ones that fit.
    for (const char16_t beyond : {u'\u0100', u'\u2028', u'\u20ac', u'\ufffd'}) {
        QByteArray more;
        EXPECT_FALSE(AppendSingleByteText(QStringLiteral("ab") + QChar(beyond), more)) << int(beyond);
    }
}

// A line covers its start point and leaves out its end point, whichever way it runs. Code that
// joins lines end to end depends on this half-open rule, and a drawing call that includes both
// ends would break it.
TEST(LineTo, LeavesOutTheEndPointInEveryDirection) {
    const struct {
        const char* name;
        QPoint from, to;
    } lines[] = {
        {"right", {2, 5}, {8, 5}}, {"left", {8, 5}, {2, 5}}, {"down", {5, 2}, {5, 8}}, {"up", {5, 8}, {5, 2}},
    };
    // Each direction gets its own white image, so a pixel left by one line can't pass for a pixel
    // of the next.
    for (const auto& line : lines) {
        QImage image(11, 11, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read, since a QImage should not
            // be examined while a painter is still active on it.
            QPainter painter(&image);
            platform::Canvas canvas(painter);
            canvas.MoveTo(line.from.x(), line.from.y());
            canvas.LineTo(line.to.x(), line.to.y());
        }
        // The lines are six pixels long, so the division gives a unit step in the line's own
        // direction: (8,5) to (2,5) gives (-1,0).
        const QPoint step = (line.to - line.from) / 6;
        // Steps -1 and 7 lie just outside the line and show overshoot at either end; step 6 is the
        // end point itself. The widest positions, 1 and 9, still lie within the 11 by 11 image.
        for (int i = -1; i <= 7; ++i) {
            const QPoint at = line.from + step * i;
            const bool drawn = i >= 0 && i < 6;  // the start in, the end out
            EXPECT_EQ(image.pixelColor(at) == Qt::black, drawn) << line.name << " at step " << i;
        }
    }
}


TEST(UpperText, OneCodeUnitForOne) {
    EXPECT_EQ(UpperText(QStringLiteral("d41d8cd9 /english")), QStringLiteral("D41D8CD9 /ENGLISH"));
    // Full Unicode upper case turns the sharp s into "SS", which would give 7 units. The length
    // must stay 6, so that positions in the text mean the same before and after.
    EXPECT_EQ(UpperText(QStringLiteral("straße")).size(), 6);
    EXPECT_EQ(UpperText(QString()), QString());
}

// The time is the difference of two unsigned 32-bit millisecond counts, so it stays right when the
// counter passes zero between them: 0x10 minus 0xfffffff0 is 0x20, or 32 ms, shown as 0.03.
TEST(FormatSeconds, HundredthsRoundedHalfUpAcrossTheWrap) {
    // The rows sit on the rounding edges: 4 ms gives 0.00 and 5 ms gives 0.01. 1005 ms must give
    // 1.01, though 1.005 as a double lies slightly below the half. The largest difference,
    // 4294967295 ms, must give 4294967.30; adding 5 to it in 32 bits before dividing would wrap to
    // a tiny number.
    const struct {
        std::uint32_t start, end;
        const char* text;
    } cases[] = {
        {0, 1234, "1.23"}, {0, 1235, "1.24"}, {0, 1005, "1.01"}, {0, 4, "0.00"},
        {0, 5, "0.01"},    {0xfffffff0u, 0x10, "0.03"},  // 32 ms across the wrap of the counter
        {0, 0xffffffffu, "4294967.30"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.start, c.end), QLatin1String(c.text)) << c.end;
}

// The seconds of the main window, and every other window's numbers, whatever the language.
TEST(FormatSeconds, UsesTheUsersDecimalSeparator) {
    // The environment belongs to the whole process, so the three variables are kept here and put
    // back at the end for the tests that run later.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
    // The rows fix the order of precedence: LC_ALL, then LC_NUMERIC, then LANG, where an empty
    // value counts as not set. In the second row only LANG speaks and gives a comma; in the third,
    // "C" in LC_ALL wins over two Swedish values and gives a point.
    const struct {
        const char *all, *numeric, *lang, *text;
    } cases[] = {
        {"", "sv_SE.UTF-8", "en_US.UTF-8", "1,24"},
        {"", "", "de_DE@euro", "1,24"},
        {"C", "sv_SE.UTF-8", "sv_SE.UTF-8", "1.24"},
        {"", "", "", "1.24"},
        {"en_GB.UTF-8", "sv_SE.UTF-8", "", "1.24"},
    };
    // The checks in the loop are EXPECT and not ASSERT, because a failed ASSERT would leave the
    // function before the environment and the language switch are put back.
    for (const auto& c : cases) {
        qputenv("LC_ALL", c.all);
        qputenv("LC_NUMERIC", c.numeric);
        qputenv("LANG", c.lang);
        EXPECT_EQ(FormatSeconds(0, 1235), QLatin1String(c.text)) << c.all << "|" << c.numeric << "|" << c.lang;
        // The expected text has one digit before the separator, so index 1 is the separator
        // itself. It is reused for the other numbers below.
        const QChar separator = QLatin1Char(c.text[1]);
        // The language is changed while the locale stays, to show that the words follow the switch
        // and the separator follows the environment: Swedish words may stand beside a decimal
        // point, and English ones beside a comma.
        for (const char* language : {"/SWEDISH", "/ENGLISH"}) {
            SetLanguageSwitch(LanguageSwitchOf({QString::fromLatin1(language)}));
            // No grouping sign is expected between thousands: 1234.5 with two decimals is 1234,50
            // or 1234.50.
            EXPECT_EQ(NumberText(1234.5, 2), QStringLiteral("1234") + separator + QStringLiteral("50")) << language;
            // The '#' marks the places of the separator, which are filled in below. The character
            // after the slash tells the two switches apart.
            QString progress = language[1] == 'S' ? QStringLiteral("1#5 av 5#0 MiB, 3 MiB/s") : QStringLiteral("1#5 of 5#0 MiB, 3 MiB/s");
            // 3 << 19 bytes is 1.5 MiB and 5 << 20 is 5.0 MiB. With 1.5 MiB done in 0.5 seconds,
            // the rate is 3 MiB/s.
            EXPECT_EQ(ProgressText(3 << 19, 5 << 20, 0.5), progress.replace(QLatin1Char('#'), separator)) << language;
        }
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_NUMERIC", saved[1]);
    qputenv("LANG", saved[2]);
    // Takes the switch away again, since it outlives this test and would otherwise keep the last
    // language of the loop for whatever runs next.
    SetLanguageSwitch(std::nullopt);
}

TEST(ClampValue, LimitsToTheRange) {
    EXPECT_EQ(ClampValue(-5, 0, 255), 0);
    EXPECT_EQ(ClampValue(300, 0, 255), 255);
    EXPECT_EQ(ClampValue(128, 0, 255), 128);
}

// GoogleTest makes a new fixture for each test, so each one starts with an empty folder of its
// own, which QTemporaryDir removes with its contents when the fixture is destroyed. Tests may thus
// use the same file names and expect an exact folder listing.
class TextFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }
    QTemporaryDir folder_;
};

// An empty file is a file: it reads as empty text and must not be taken for a missing one. A
// folder's path, which exists but can't be read as a file, gives the default just as a missing
// name does.
TEST_F(TextFileTest, ReadGivesTheDefaultOnlyForNoFile) {
    // The temporary QFile is destroyed at the end of the statement, which closes it and leaves a
    // file of zero bytes behind.
    QFile(Path("empty")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ReadTextFile(Path("missing"), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(ReadTextFile(folder_.path(), QStringLiteral("default")), QStringLiteral("default"));
    EXPECT_EQ(ReadTextFile(Path("empty"), QStringLiteral("default")), QString());
}

TEST_F(TextFileTest, WriteThenReadGivesBackSingleByteText) {
    // The text holds what a careless text mode would change: a CR LF pair, a zero in the middle,
    // and characters above 0x7F that UTF-8 would write as two bytes each.
    const QString text = QStringLiteral("D41D8CD9\r\n\u00e9") + QChar(0) + QStringLiteral("\u00ff");
    ASSERT_TRUE(WriteTextFile(Path("signature.MD5"), text));
    EXPECT_EQ(ReadAll(Path("signature.MD5")), NarrowText(text));  // no byte-order mark, no line end
    // The default passed here is empty, so getting the text back can't come from the fallback.
    EXPECT_EQ(ReadTextFile(Path("signature.MD5"), QString()), text);
    // Empty text must cut an existing file to zero bytes, not be skipped as nothing to write and
    // not remove the file.
    ASSERT_TRUE(WriteTextFile(Path("signature.MD5"), QString()));
    EXPECT_TRUE(QFile::exists(Path("signature.MD5")));
    EXPECT_EQ(ReadAll(Path("signature.MD5")), QByteArray());
}

TEST_F(TextFileTest, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(WriteTextFile(Path("a.MD5"), QStringLiteral("old")));
    // 0640 is set with chmod, which the umask doesn't affect. It differs from the 0600 usual for
    // temporary files and from the common default 0644, so a replacement that took either of those
    // would show.
    ASSERT_EQ(::chmod(Path("a.MD5").toLocal8Bit().constData(), 0640), 0);
    ASSERT_TRUE(WriteTextFile(Path("a.MD5"), QStringLiteral("new")));
    struct stat info {};
    ASSERT_EQ(::stat(Path("a.MD5").toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Hidden files are listed too, because a temporary file with a leading dot would escape a
    // plain listing.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.MD5"});
}

// A save that fails partway must leave the old content readable in full and no half-written file
// beside it. A file size limit brings about a real write error without filling a disk.
TEST_F(TextFileTest, FailedWriteKeepsTheOldFileWhole) {
    ASSERT_TRUE(WriteTextFile(Path("kept.MD5"), QStringLiteral("OLD CONTENT")));
    // Files may grow to 4 bytes only: the new content's write fails halfway.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with EFBIG instead and the code under test can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges.
    rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept and judged only after the limit is back, as the limit holds for the
    // whole process and could also cut off test output that goes to a file. The text is 32 bytes,
    // well past the 4 allowed.
    const platform::Outcome written = WriteTextFile(Path("kept.MD5"), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler is put back after the limit, so at no moment does the small limit stand together
    // with the deadly default action.
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.reason(), "File too large");
    EXPECT_EQ(ReadAll(Path("kept.MD5")), QByteArray("OLD CONTENT"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.MD5"});
}

// A new file takes its name only while no file has it: what appeared meanwhile is kept and told.
TEST_F(TextFileTest, NewFileTakesOnlyAFreeName) {
    ASSERT_TRUE(WriteTextFile(Path("new.MD5"), QStringLiteral("first"), platform::SaveMode::CreateNew));
    // The refusal has its own mark, nameTaken(), so that a caller can tell a name in use from
    // other failures, for instance to ask before saving again with Replace.
    const platform::Outcome second = WriteTextFile(Path("new.MD5"), QStringLiteral("second"), platform::SaveMode::CreateNew);
    EXPECT_FALSE(second);
    EXPECT_TRUE(second.nameTaken());
    EXPECT_EQ(ReadAll(Path("new.MD5")), QByteArray("first"));
    ASSERT_TRUE(WriteTextFile(Path("new.MD5"), QStringLiteral("second"), platform::SaveMode::Replace));
    EXPECT_EQ(ReadAll(Path("new.MD5")), QByteArray("second"));
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.MD5"});
}

// Two saves of a new file at once, as from two windows: in every round exactly one makes it, and
// the file holds its content whole.
TEST_F(TextFileTest, TwoNewFilesAtOnceNeverReplaceEachOther) {
    // One round could pass by luck of timing, so the race is run fifty times, each with a new
    // name, as CreateNew needs a name that is still free.
    for (int round = 0; round < 50; ++round) {
        const QString path = Path(QStringLiteral("race%1.MD5").arg(round));
        // Counts the savers that have arrived. Each waits until both are there, so the two saves
        // start as nearly together as possible and the new thread's start-up time doesn't decide
        // the winner.
        std::atomic<int> ready{0};
        platform::Outcome outcomes[2] = {platform::Outcome::Success(), platform::Outcome::Success()};
        // Each saver writes only its own element of outcomes, and both are read after join(), so
        // they need no lock. One saver writes 32 times 'A' and the other 32 times 'B', so a
        // mixture of the two would be seen.
        auto save = [&](int which) {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            outcomes[which] = WriteTextFile(path, QString(32, QLatin1Char(which ? 'B' : 'A')), platform::SaveMode::CreateNew);
        };
        std::thread other(save, 1);
        save(0);
        other.join();
        // The two results must differ: two successes would mean that one save replaced the other,
        // and two failures that neither got the name. The thread is already joined, so leaving the
        // test here is allowed.
        ASSERT_NE(bool(outcomes[0]), bool(outcomes[1])) << "round " << round;
        // The index picks the loser: when the first save succeeded it is 1, otherwise 0. The loser
        // must report a taken name, not some other error.
        EXPECT_TRUE(outcomes[outcomes[0] ? 1 : 0].nameTaken());
        EXPECT_EQ(ReadAll(path), QByteArray(32, outcomes[0] ? 'A' : 'B'));
    }
}

// A file on a file system mounted read-only: the system's reason, not a permission denied.
TEST_F(TextFileTest, ReadOnlyFileSystemGivesItsOwnReason) {
    const QByteArray mountPoint = Path("mount").toLocal8Bit();
    ASSERT_TRUE(QDir().mkpath(Path("mount")));
    // Mounting needs privileges that an ordinary user or a container often lacks. The test is then
    // skipped with the system's reason, not failed.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    // The guard is made only once the mount has succeeded. It runs when the test body ends, before
    // the fixture removes its folder, which could not be deleted with a file system still mounted
    // in it. MNT_DETACH takes the mount out of the tree even if something still uses it.
    const auto unmount = qScopeGuard([&mountPoint] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    ASSERT_TRUE(WriteTextFile(Path("mount/a.MD5"), QStringLiteral("old")));
    // The file has to be written first, while the mount still accepts it; the remount then makes
    // the same file system read-only with the file in place.
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    // Replacing a file and making a new one are both tried, since they may fail at different steps
    // and must still give the same reason.
    const platform::Outcome existing = WriteTextFile(Path("mount/a.MD5"), QStringLiteral("new"));
    EXPECT_EQ(existing.reason(), "Read-only file system");
    EXPECT_EQ(WriteTextFile(Path("mount/b.MD5"), QStringLiteral("new")).reason(), "Read-only file system");
    EXPECT_EQ(ReadAll(Path("mount/a.MD5")), QByteArray("old"));
}

// The leftmost language switch decides, whatever its case and place among the arguments, and the
// locale counts only when there is none. Of the two Swedish locales, Sweden's alone gives Swedish;
// Finland's gives English.
TEST(IsSwedish, LeftmostSwitchElseTheLocale) {
    const int sweden = platform::kLocaleSwedishSweden, finland = platform::kLocaleSwedishFinland,
              usa = platform::kLocaleEnglishUnitedStates;
    // The last two rows give the same near-misses to both locales, which shows that they are
    // passed over and the locale decides, not that they mean English.
    const struct {
        QStringList arguments;
        int locale;
        bool swedish;
    } cases[] = {
        {{}, sweden, true},
        {{}, usa, false},
        {{}, finland, false},
        {{"/english"}, sweden, false},
        {{"/Swedish"}, usa, true},
        {{"/ENGLISH", "/SWEDISH"}, sweden, false},
        {{"/SWEDISH", "/ENGLISH"}, usa, true},
        {{"file.txt", "/SWEDISH"}, usa, true},
        {{"/SWEDISH1", "-SWEDISH", "SWEDISH", "/SV"}, usa, false},
        {{"/SWEDISH1", "-SWEDISH", "SWEDISH", "/SV"}, sweden, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSwedishFor(c.arguments, c.locale), c.swedish) << c.arguments.join(' ').toStdString() << " " << c.locale;
    }
}



// Every command line: which rule it asks for, the language, the file the window digests, what
// Qt is given and what is refused. md5sum's own rows, beside md5sum, are in list_check_test.sh
// and sum_command_test.sh. Run in a folder that holds a.txt, b.txt, -reverse, -c.txt and sub/.
TEST(ParseCommandLine, OneParseForEveryPart) {
    using Task = CommandLine::Task;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The window digests the first argument that names an existing file, so these must really
    // exist. Two have names that begin like options, to show that a file wins over the look of its
    // name.
    for (const char* name : {"a.txt", "b.txt", "-reverse", "-c.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    // Declared after the folder, so it runs before it: the process leaves the folder before
    // QTemporaryDir deletes it, also when an ASSERT ends the test early.
    const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });

    const int usa = platform::kLocaleEnglishUnitedStates;
    // U+FFFD stands where bytes of a name could not be decoded. No such file is made here, yet its
    // row expects the window to take the name, ahead of the folder that follows it.
    const QString damaged = QStringLiteral("/home/u/caf\uFFFD.bin");
    // One row is one command line with all that the parse must give. Fields a row leaves as {} are
    // compared too, so a value that turns up where none belongs fails the row.
    const struct {
        const char* row;
        QStringList arguments;
        Task task;
        // Empty when no switch was given, which is not the same as false: the parse reports what
        // was asked for and doesn't fill in the locale's answer.
        std::optional<bool> swedish;
        QString digested;           // the window's file at start; empty: it opens at rest
        QStringList operands;       // of a mode (a window's are its arguments)
        QStringList qtArguments;
        QString checkWindowList;
        QString refusal;
    } cases[] = {
        // The window: nothing refused, nothing said, the first existing file digested.
        {"nothing", {}, Task::Window, {}, {}, {}, {}, {}, {}},
        {"a minus is no switch", {"-SWEDISH"}, Task::Window, {}, {}, {}, {}, {}, {}},
        {"an unknown short option first", {"-x", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"an unknown long option first", {"--foo", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"an unknown option after", {"a.txt", "-x"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"a file named like Qt's option", {"-reverse"}, Task::Window, {}, "-reverse", {}, {}, {}, {}},
        {"a file named like -c", {"-c.txt"}, Task::Window, {}, "-c.txt", {}, {}, {}, {}},
        {"letters that are not all md5sum's", {"-cx", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"md5sum's options for making sums", {"--tag", "-b", "-z", "-r", "b.txt"}, Task::Window, {}, "b.txt", {}, {}, {}, {}},
        {"a prefix of options of both rules", {"--s", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"options after --", {"--", "-c", "--check", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"Qt's option with its value", {"-style", "fusion", "a.txt"}, Task::Window, {}, "a.txt", {}, {"-style", "fusion"}, {}, {}},
        {"Qt's options, two dashes and joined", {"--reverse", "-style=fusion"}, Task::Window, {}, {}, {}, {"--reverse", "-style=fusion"}, {}, {}},
        {"Qt's option never takes a file", {"-style", "/ENGLISH", "a.txt"}, Task::Window, false, "a.txt", {}, {}, {}, {}},
        {"Qt's option without its value", {"a.txt", "-platform"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"Qt takes nothing after --", {"--", "-reverse"}, Task::Window, {}, "-reverse", {}, {}, {}, {}},
        {"Qt's option that Qt takes only apart", {"-platform=offscreen", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"a missing name, then a file", {"missing.txt", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"only the first of two files", {"a.txt", "b.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"a folder is passed over", {"sub", "b.txt"}, Task::Window, {}, "b.txt", {}, {}, {}, {}},
        {"a name a file manager could not decode", {damaged, "sub"}, Task::Window, {}, damaged, {}, {}, {}, {}},
        // The language: the leftmost switch, in any case, anywhere; nothing like it counts.
        {"a switch in lower case", {"/english"}, Task::Window, false, {}, {}, {}, {}, {}},
        {"a switch in mixed case", {"/Swedish"}, Task::Window, true, {}, {}, {}, {}, {}},
        {"the leftmost switch", {"/ENGLISH", "/SWEDISH"}, Task::Window, false, {}, {}, {}, {}, {}},
        {"a switch after the file", {"a.txt", "/SWEDISH"}, Task::Window, true, "a.txt", {}, {}, {}, {}},
        {"only whole switches", {"/SWEDISH1", "-SWEDISH", "SWEDISH", "/SV"}, Task::Window, {}, {}, {}, {}, {}, {}},
        // The modes: md5sum's parse.
        {"a check reads standard input", {"-c"}, Task::Check, {}, {}, {"-"}, {}, {}, {}},
        {"a check, shortened", {"--c", "/ENGLISH", "L"}, Task::Check, false, {}, {"L"}, {}, {}, {}},
        {"a check in a group", {"-wc", "L"}, Task::Check, {}, {}, {"L"}, {}, {}, {}},
        {"a file named like an option in a check", {"-c", "--", "-x", "--check"}, Task::Check, {}, {}, {"-x", "--check"}, {}, {}, {}},
        {"Qt's option when checking", {"-c", "-style", "x"}, Task::Refused, {}, {}, {}, {}, {}, "invalid option -- 's'"},
        {"an unknown option as written", {"-c", "--foo=bar"}, Task::Refused, {}, {}, {}, {}, {}, "unrecognized option '--foo=bar'"},
        {"-r when checking", {"-c", "--rec", "L"}, Task::Refused, {}, {}, {}, {}, {}, "unrecognized option '--rec'"},
        {"-r when checking, before another fault", {"-r", "--foo", "-c"}, Task::Refused, {}, {}, {}, {}, {}, "invalid option -- 'r'"},
        {"--tag with -t first, also when checking", {"-c", "--zero", "--tag", "-t"}, Task::Refused, {}, {}, {}, {}, {},
         "--tag does not support --text mode"},
        {"--tag when checking", {"-c", "-t", "--tag"}, Task::Refused, {}, {}, {}, {}, {}, "the --tag option is meaningless when verifying checksums"},
        {"the list window", {"--check-window", "/home/u/MD5SUMS"}, Task::CheckWindow, {}, {}, {}, {}, "/home/u/MD5SUMS", {}},
        {"the list window, joined", {"--check-window=-x.md5"}, Task::CheckWindow, {}, {}, {}, {}, "-x.md5", {}},
        {"the list window, shortened", {"--check-w", "/SWEDISH", "L"}, Task::CheckWindow, true, {}, {}, {}, "L", {}},
        {"the list window with Qt's options", {"-reverse", "--check-window", "L", "-style", "fusion"}, Task::CheckWindow, {}, {}, {},
         {"-reverse", "-style", "fusion"}, "L", {}},
        {"the list window, Qt's option without its value", {"--check-window", "L", "-style"}, Task::CheckWindow, {}, {}, {}, {}, "L", {}},
        {"the list window without a list", {"--check-window"}, Task::Refused, {}, {}, {}, {}, {},
         "option '--check-window' requires an argument"},
        {"both checks", {"-c", "--check-window", "L"}, Task::Refused, {}, {}, {}, {}, {},
         "only one of the --check, --check-window, --sum and --sum-window options can be used"},
        {"a check and a sum", {"--sum", "-c"}, Task::Refused, {}, {}, {}, {}, {},
         "only one of the --check, --check-window, --sum and --sum-window options can be used"},
        {"making a list", {"--sum", "-r", "--", "-a", "b"}, Task::Sum, {}, {}, {"-a", "b"}, {}, {}, {}},
        {"--tag after -t", {"--sum", "-t", "--tag", "a"}, Task::Sum, {}, {}, {"a"}, {}, {}, {}},
        {"--tag before -t", {"--sum", "--tag", "-t", "a"}, Task::Refused, {}, {}, {}, {}, {}, "--tag does not support --text mode"},
        {"--tag with -t before a check's option", {"--sum", "--quiet", "--tag", "-t"}, Task::Refused, {}, {}, {}, {}, {},
         "--tag does not support --text mode"},
        {"a sum is no check", {"--sum", "--quiet", "a"}, Task::Refused, {}, {}, {}, {}, {},
         "the --quiet option is meaningful only when verifying checksums"},
        {"the make-list window", {"--sum-window", "/home/u/a", "-reverse", "/home/u/b"}, Task::SumWindow, {}, {},
         {"/home/u/a", "/home/u/b"}, {"-reverse"}, {}, {}},
        {"the make-list window takes no options for making sums", {"--sum-window", "--tag", "D"}, Task::Refused, {}, {}, {}, {},
         {}, "unrecognized option '--tag'"},
        {"the make-list window, -z, -b, -t and -r", {"--sum-window", "D", "-zbtr"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid option -- 'z'"},
        {"the make-list window, -r", {"-r", "--sum-window", "D"}, Task::Refused, {}, {}, {}, {}, {}, "invalid option -- 'r'"},
        {"the list window takes no options for making sums", {"--check-window", "L", "--binary"}, Task::Refused, {}, {}, {}, {},
         {}, "unrecognized option '--binary'"},
        {"a prefix of two of the program's own", {"--su", "a"}, Task::Refused, {}, {}, {}, {}, {},
         "option '--su' is ambiguous; possibilities: '--sum' '--sum-window'"},
        // cksum's -a and b2sum's -l.
        {"an algorithm for a check", {"-c", "-a", "sha256", "L"}, Task::Check, {}, {}, {"L"}, {}, {}, {}},
        {"an algorithm joined in a group", {"-casha1", "L"}, Task::Check, {}, {}, {"L"}, {}, {}, {}},
        {"an algorithm and a length, long and shortened", {"--sum", "--alg=blake2b", "--len", "256", "a"}, Task::Sum, {}, {}, {"a"},
         {}, {}, {}},
        {"the value of -a asks for no mode", {"-ah", "a.txt"}, Task::Window, {}, "a.txt", {}, {}, {}, {}},
        {"an algorithm as cksum does not spell it", {"-c", "-a", "SHA256"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid argument 'SHA256' for '--algorithm'\nValid arguments are:\n  - 'md5'\n  - 'sha1'\n  - 'sha224'\n"
         "  - 'sha256'\n  - 'sha384'\n  - 'sha512'\n  - 'blake2b'"},
        {"an algorithm without its name", {"--sum", "-a"}, Task::Refused, {}, {}, {}, {}, {}, "option requires an argument -- 'a'"},
        {"a length of another algorithm", {"--sum", "-l", "256", "-a", "sha256"}, Task::Refused, {}, {}, {}, {}, {},
         "--length is only supported with --algorithm=blake2b"},
        {"a length of no whole bytes", {"--sum", "-a", "blake2b", "-l", "012"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid length: '012'\nzorv-md5: length is not a multiple of 8"},
        {"a length past BLAKE2b's", {"-c", "-a", "blake2b", "-l", "520"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid length: '520'\nzorv-md5: maximum digest length for 'BLAKE2b' is 512 bits"},
        {"a length that is no number", {"--sum", "-l", "8x", "-a", "blake2b"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid length: '8x'"},
        {"an algorithm for the list window", {"--check-window", "L", "-a", "md5"}, Task::Refused, {}, {}, {}, {}, {},
         "invalid option -- 'a'"},
        {"an algorithm for the make-list window", {"-a", "sha1", "--sum-window", "/home/u/a"}, Task::SumWindow, {}, {},
         {"/home/u/a"}, {}, {}, {}},
        {"help wins when first", {"--help", "--foo"}, Task::Help, {}, {}, {}, {}, {}, {}},
        {"help, shortened", {"--he"}, Task::Help, {}, {}, {}, {}, {}, {}},
        {"an error wins when first", {"--foo", "--help"}, Task::Refused, {}, {}, {}, {}, {}, "unrecognized option '--foo'"},
        {"-h and -v", {"-v"}, Task::Version, {}, {}, {}, {}, {}, {}},
        {"Swedish refusal", {"--tag", "-c", "/swedish"}, Task::Refused, true, {}, {}, {}, {},
         "flaggan --tag är meningslös när kontrollsummor kontrolleras"},
    };
    // The locale is that of the United States throughout, so Swedish text in a refusal can come
    // only from a /SWEDISH switch, as in the last row.
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments, usa);
        EXPECT_EQ(line.task, c.task) << c.row;
        EXPECT_EQ(line.swedish, c.swedish) << c.row;
        // A window keeps its arguments whole and in order, language switches and Qt's options
        // included, and the file is picked from them afterwards. For "-style fusion a.txt" all
        // three stay operands, and a.txt is picked as the first that exists. The modes are held to
        // their operands column instead.
        if (c.task == Task::Window) {
            EXPECT_EQ(line.operands, c.arguments) << c.row;
            EXPECT_EQ(NameToDigestAtStart(line.operands), c.digested) << c.row;
        } else {
            EXPECT_EQ(line.operands, c.operands) << c.row;
        }
        EXPECT_EQ(line.qtArguments, c.qtArguments) << c.row;
        EXPECT_EQ(line.checkWindowList, c.checkWindowList) << c.row;
        EXPECT_EQ(line.refusal, c.refusal) << c.row;
    }
    // --status, -w and --quiet exclude one another and the last one given stands, here --quiet.
    // --strict and the shortened --ignore are independent and are both kept.
    const CommandLine quiet = ParseCommandLine({"-c", "--status", "-w", "--quiet", "--strict", "--ignore"}, usa);
    EXPECT_TRUE(quiet.check.quiet && quiet.check.strict && quiet.check.ignoreMissing);
    EXPECT_FALSE(quiet.check.status || quiet.check.warn) << "the last of --status, --warn and --quiet counts";
    // The group -zt sets zero and text, and the later -b turns text into binary. The clash of
    // --tag with text mode is thus judged by the mode in force, not by -t having been seen at some
    // point.
    const CommandLine sum = ParseCommandLine({"--sum", "--tag", "-zt", "-b", "--recursive", "a"}, usa);
    EXPECT_EQ(sum.task, Task::Sum) << "-t before -b: binary, which --tag allows";
    EXPECT_TRUE(sum.sum.style.tag && sum.sum.style.zero && sum.sum.recursive && sum.sum.style.binary);
    EXPECT_EQ(sum.sum.kind, (DigestKind{DigestAlgorithm::MD5, 128})) << "MD5 without -a";

    EXPECT_EQ(ParseCommandLine({"-c", "-asha512"}, usa).check.algorithm, DigestAlgorithm::SHA512);
    // A check without -a leaves the algorithm open, while making a sum without it settles on MD5,
    // as shown above.
    EXPECT_EQ(ParseCommandLine({"-c"}, usa).check.algorithm, std::nullopt);
    // A leading blank and a plus sign are accepted in the length, so " +256" is 256 bits.
    EXPECT_EQ(ParseCommandLine({"--sum", "-a", "blake2b", "-l", " +256"}, usa).sum.kind, (DigestKind{DigestAlgorithm::BLAKE2b, 256}));
    EXPECT_EQ(ParseCommandLine({"--sum", "-a", "blake2b", "-l", "0"}, usa).sum.kind, (DigestKind{DigestAlgorithm::BLAKE2b, 512}))
        << "0 is the usual length";
    // 7 is no multiple of 8, so this is refused; the flag tells whether the refusal is followed by
    // the hint to try the help. An unknown algorithm, in the next check, does get it.
    EXPECT_FALSE(ParseCommandLine({"--sum", "-l", "7"}, usa).refusalTriesHelp) << "b2sum's words for -l end there";
    EXPECT_TRUE(ParseCommandLine({"--sum", "-a", "x"}, usa).refusalTriesHelp);
    const CommandLine window = ParseCommandLine({"--sum-window", "-a", "blake2b", "-l", "256", "a"}, usa);
    // algorithmGiven keeps apart an algorithm that was asked for and the default, which kind alone
    // can't show when somebody asks for MD5.
    EXPECT_TRUE(window.sum.algorithmGiven);
    EXPECT_EQ(window.sum.kind, (DigestKind{DigestAlgorithm::BLAKE2b, 256}));
}

// The last argument asks for case to matter. ChooseText is checked here as well: true takes the
// first text, the Swedish one, and false the second.
TEST(TextEquals, CaseMattersOnlyWhenAsked) {
    EXPECT_TRUE(TextEquals(QStringLiteral("abc"), QStringLiteral("ABC"), false));
    EXPECT_FALSE(TextEquals(QStringLiteral("abc"), QStringLiteral("ABC"), true));
    EXPECT_TRUE(TextEquals(QString(), QString(), true));
    EXPECT_EQ(ChooseText(true, "sv", "en"), QStringLiteral("sv"));
    EXPECT_EQ(ChooseText(false, "sv", "en"), QStringLiteral("en"));
}

TEST(Shading, ChannelsClampedAndAlwaysPlainRgb) {
    // The amount is added to or taken from each channel by itself, then held within 0 to 255: 0xf0
    // is 240, so 40 more is cut to 255 and 40 less is 200, or 0xc8. A negative amount swaps the
    // two: lightening 128 by -40 gives 88, or 0x58. The last row shows the alpha of 128 dropped.
    const struct {
        QColor color;
        int amount;
        QColor light, dark;
    } cases[] = {
        {QColor(0xf0, 0xf0, 0xf0), 40, QColor(0xff, 0xff, 0xff), QColor(0xc8, 0xc8, 0xc8)},
        {QColor(212, 208, 200), 40, QColor(252, 248, 240), QColor(172, 168, 160)},
        {QColor(0x56, 0x34, 0x12), 300, QColor(0xff, 0xff, 0xff), QColor(0, 0, 0)},
        {QColor(0x80, 0x80, 0x80), -40, QColor(0x58, 0x58, 0x58), QColor(0xa8, 0xa8, 0xa8)},
        {QColor(10, 20, 30, 128), 0, QColor(10, 20, 30), QColor(10, 20, 30)},  // always opaque
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LightenColor(c.color, c.amount), c.light) << c.color.name().toStdString();
        EXPECT_EQ(DarkenColor(c.color, c.amount), c.dark) << c.color.name().toStdString();
    }
}

// A verdict is given only when both texts have their full 32 characters, so that a value still
// being typed or a digest not yet ready doesn't show as a mismatch. One character too many is
// neutral as well.
TEST(CompareDigest, NeutralUnlessBothCompleteThenCaseInsensitive) {
    const QString digest = QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    // A text of 32 times 'z' is complete by its length and so a mismatch: the characters aren't
    // checked for being hex digits.
    const struct {
        const char* name;
        QString digest, expected;
        ComparisonStatus status;
    } cases[] = {
        {"lowercase match", digest, digest.toLower(), ComparisonStatus::Match},
        {"same case", digest, digest, ComparisonStatus::Match},
        {"31 characters", digest, digest.left(31), ComparisonStatus::Neutral},
        {"33 characters", digest, digest + "0", ComparisonStatus::Neutral},
        {"other hex", digest, QString(32, '0'), ComparisonStatus::Mismatch},
        {"not hex", digest, QString(32, 'z'), ComparisonStatus::Mismatch},
        {"no digest yet", QString(), digest, ComparisonStatus::Neutral},
        {"no expected value", digest, QString(), ComparisonStatus::Neutral},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareDigest(c.digest, 32, c.expected, 32), c.status) << c.name;
}

// The ending is added after the whole name, so report.pdf and report.txt get signature files of
// their own instead of sharing one.
TEST(SignatureFileName, AppendsNeverReplaces) {
    EXPECT_EQ(SignatureFileName(QStringLiteral("report.pdf")), QStringLiteral("report.pdf.MD5"));
    EXPECT_EQ(SignatureFileName(QStringLiteral("/tmp/noext")), QStringLiteral("/tmp/noext.MD5"));
}

}  // namespace

// The status colour must be readable on the field and on the face around it. The fixed green or
// red is kept where it is; elsewhere another shade of the same hue takes its place, so that green
// still means a match and red a mismatch.
TEST(StatusColor, FixedWhereReadableElseTheSameHueMadeReadable) {
    // These two pin the scale of the ratio before it is used below: 21 is the highest value, black
    // on white, and the fixed green on white reaches about 5.14.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0, 128, 0), Qt::white), 5.14, 0.01);
    const struct {
        const char* name;
        QColor field, face;
        bool fixed;
    } cases[] = {
        {"white field, classic face", Qt::white, QColor(240, 240, 240), true},
        {"dark field and face", QColor(45, 45, 45), QColor(53, 53, 53), false},
        {"black field and face", Qt::black, Qt::black, false},
        {"Qt's own light scheme", Qt::white, QColor(239, 239, 239), true},
    };
    for (const auto& c : cases) {
        for (const ComparisonStatus status : {ComparisonStatus::Match, ComparisonStatus::Mismatch}) {
            const QColor fixed = status == ComparisonStatus::Match ? QColor(0, 128, 0) : QColor(128, 0, 0);
            const QColor shown = StatusColor(status, Qt::blue, c.field, c.face);
            EXPECT_EQ(shown == fixed, c.fixed) << c.name << ": " << shown.name().toStdString();
            // Rows with a fixed colour are held to equality alone. The contrast is checked where a
            // shade was worked out, against both backgrounds, since one that suits the field could
            // still fail on the face.
            if (!c.fixed) {
                EXPECT_GE(ContrastRatio(shown, c.field), kReadableContrast) << c.name;
                EXPECT_GE(ContrastRatio(shown, c.face), kReadableContrast) << c.name;
            }
            // Keeps the replacement from fading to white or grey: these have no hue, for which Qt
            // gives -1, while the green has 120 and the red 0.
            EXPECT_EQ(shown.hslHue(), fixed.hslHue()) << c.name;
        }
        // Neutral hands back the colour passed in, without adapting it to the backgrounds. Blue is
        // used because it can't be mistaken for either status colour.
        EXPECT_EQ(StatusColor(ComparisonStatus::Neutral, Qt::blue, c.field, c.face), QColor(Qt::blue)) << c.name;
    }
}
