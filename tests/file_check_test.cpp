// SPDX-License-Identifier: MIT
// The file check behind the Calculate button, without a window: each way it ends, and what the
// user reads of it in both languages.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "address_space.h"
#include "gui/file_digest_job.h"
#include "jobs/file_check.h"

namespace {

using Outcome = FileCheck::Outcome;

// Asks for a stop once the digest has reported `after` percentages, and can run an action at
// the first report (after the name was found, before the open).
class Listener : public DigestProgress {
public:
    explicit Listener(int after = -1, std::function<void()> atFirst = {}) : after_(after), atFirst_(std::move(atFirst)) {}
    void Report(std::int32_t) override {
        if (reports_++ == 0 && atFirst_) atFirst_();
    }
    bool StopRequested() override { return after_ >= 0 && reports_ > after_; }

private:
    int after_;
    std::function<void()> atFirst_;
    int reports_ = 0;
};

TEST(CheckFile, EveryWayItEnds) {
    QTemporaryDir folder;
    const QString abc = folder.filePath("abc.txt");
    QFile file(abc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();
    const QString locked = folder.filePath("locked");
    QFile(locked).open(QIODevice::WriteOnly);
    ::chmod(locked.toLocal8Bit().constData(), 0);
    const QString vanishing = folder.filePath("vanishing");
    QFile(vanishing).open(QIODevice::WriteOnly);

    const FileCheck digest = CheckFile(abc);
    EXPECT_EQ(digest.outcome, Outcome::Digest);
    EXPECT_EQ(DigestToHex(digest.digest), "900150983CD24FB0D6963F7D28E17F72");

    const struct {
        const char* row;
        FileCheck check;
        Outcome outcome;
        QString english;
        QString swedish;
    } cases[] = {
        {"no name", CheckFile(QString()), Outcome::NoName, "Specify a file.", "Ange en fil."},
        {"missing", CheckFile(folder.filePath("missing")), Outcome::Missing, "Specify an existing file.",
         "Ange en existerande fil."},
        {"a folder", CheckFile(folder.path()), Outcome::Missing, "Specify an existing file.", "Ange en existerande fil."},
        {"gone before the open", [&] { Listener gone(-1, [&] { QFile::remove(vanishing); }); return CheckFile(vanishing, &gone); }(),
         Outcome::Missing, "Specify an existing file.", "Ange en existerande fil."},
        // An ordinary user's view once the name is found: root could read a file of mode 000.
        {"cannot open", [&] { Listener user(-1, [] { ::setfsuid(65534); }); const FileCheck c = CheckFile(locked, &user); ::setfsuid(::getuid()); return c; }(),
         Outcome::CannotOpen, "Cannot open file \"" + locked + "\". Permission denied",
         "Kan inte öppna filen \"" + locked + "\". Permission denied"},
        {"cannot read", CheckFile("/proc/self/mem"), Outcome::CannotRead,
         "Cannot read file \"/proc/self/mem\". Input/output error", "Kan inte läsa filen \"/proc/self/mem\". Input/output error"},
        {"stopped", [&] { Listener stop(0); return CheckFile(abc, &stop); }(), Outcome::Stopped, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.check.outcome, c.outcome) << c.row;
        EXPECT_EQ(FileCheckMessage(c.check, false).toStdString(), c.english.toStdString()) << c.row;
        EXPECT_EQ(FileCheckMessage(c.check, true).toStdString(), c.swedish.toStdString()) << c.row;
    }

    FileCheck changed;
    changed.outcome = Outcome::Changed;
    changed.path = "/data/x.iso";
    EXPECT_EQ(FileCheckMessage(changed, false), "Cannot read file \"/data/x.iso\". The file changed while it was read.");
    EXPECT_EQ(FileCheckMessage(changed, true), "Kan inte läsa filen \"/data/x.iso\". Filen ändrades medan den lästes.");
}

// No thread for the check (its stack cannot be mapped): the check ends as a failed read with
// the system's reason, so the window comes back to rest; before, the exception left
// Calculate's handler and ended the program.
TEST(FileDigestJob, NoThreadToBeHadEndsTheCheckAsAFailedRead) {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits and AddressSanitizer do not mix";
    // In a process of its own from the start: a forked one would find the stacks of the earlier
    // tests' threads kept for reuse, and start a thread without mapping one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir folder;
    const QString abc = folder.filePath("abc.txt");
    QFile file(abc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("abc") == 3);
    file.close();
    // The thread's stack cannot be had, or memory for what it is given.
    const QStringList reasons = QStringList() << "Resource temporarily unavailable" << "Cannot allocate memory";
    EXPECT_EXIT(
        {
            FileDigestJob job;
            std::optional<FileCheck> told;
            QObject::connect(&job, &FileDigestJob::finished, [&](std::uint64_t, const FileCheck& check) { told = check; });
            if (!LimitAddressSpace(2 << 20)) std::exit(2);
            job.Start(abc);
            QCoreApplication::processEvents();
            std::exit(told && told->outcome == Outcome::CannotRead && told->path == abc && reasons.contains(told->reason) &&
                              FileCheckMessage(*told, false) == "Cannot read file \"" + abc + "\". " + told->reason
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
