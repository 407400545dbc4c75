// SPDX-License-Identifier: MIT
#include "gui/file_digest_job.h"

#include <QFileInfo>

#include <exception>
#include <mutex>
#include <stop_token>

#include "jobs/failure_reason.h"

// One check: its stop, and the job it speaks to until the job lets it go. The check's thread holds
// it too, so that a thread let go still finds it whenever its last system call returns.
struct FileDigestJob::Run : DigestProgress {
    std::mutex mutex;
    FileDigestJob* job;  // null once the job is gone; read and cleared under the mutex
    const std::uint64_t number;
    std::stop_source stop;

    Run(FileDigestJob* job, std::uint64_t number) : job(job), number(number) {}

    // Emits through the job while it exists and the check is not stopped.
    template <typename Signal>
    void Tell(Signal send) {
        const std::lock_guard lock(mutex);
        if (job != nullptr && !stop.stop_requested()) send(*job);
    }

    void Report(std::int32_t percent) override {
        Tell([this, percent](FileDigestJob& to) { emit to.progress(number, percent); });
    }
    bool StopRequested() override { return stop.stop_requested(); }
    std::stop_token StopToken() const override { return stop.get_token(); }
};

namespace {

// A check that ended with what CheckFile does not turn into a result (no memory, no thread): a
// failed read, with the system's reason.
FileCheck FailedCheck(const QString& fileName, const std::exception_ptr& failure) {
    FileCheck failed;
    failed.outcome = FileCheck::Outcome::CannotRead;
    failed.path = QFileInfo(fileName).absoluteFilePath();
    failed.reason = QString::fromStdString(ReasonOf(failure));
    return failed;
}

}  // namespace

FileDigestJob::FileDigestJob(QObject* parent) : QObject(parent) {}

// The check's thread is not waited for once stopped: the whole check may be left behind, since any
// of its steps may sit in a system call that never returns (a read or an open on a hung mount).
// Stopped, it writes nothing anywhere and holds nothing the program must finish (the file is only
// read), and once the job is gone it no longer reaches any object of the window. So the window
// closes and the program ends at once, and the system ends that thread with the process.
FileDigestJob::~FileDigestJob() {
    if (!run_) return;
    {
        const std::lock_guard lock(run_->mutex);
        run_->job = nullptr;
    }
    Stop();
}

void FileDigestJob::Stop() {
    if (!run_) return;
    run_->stop.request_stop();
    thread_.Finish();
}

std::uint64_t FileDigestJob::Start(const QString& fileName) {
    if (run_) {
        {
            const std::lock_guard lock(run_->mutex);
            run_->job = nullptr;
        }
        Stop();
    }
    run_ = std::make_shared<Run>(this, ++checks_);
    try {
        StartThread(fileName);
    } catch (...) {
        // No thread to be had (its stack cannot be mapped): the check ends at once, told as its
        // thread would tell it, once the caller is back in the event loop.
        const FileCheck failed = FailedCheck(fileName, std::current_exception());
        QMetaObject::invokeMethod(
            this, [run = run_, failed] { run->Tell([&](FileDigestJob& to) { emit to.finished(run->number, failed); }); },
            Qt::QueuedConnection);
    }
    return run_->number;
}

void FileDigestJob::StartThread(const QString& fileName) {
    thread_ = LeavableThread(run_->stop.get_token(), [run = run_, fileName](LeavableThread::Self& self) {
        // CheckFile turns every file error into its result; anything else (memory) ends the check
        // rather than the program. It touches only what this thread holds.
        FileCheck check;
        try {
            self.Blocking([&] { check = CheckFile(fileName, run.get()); });
        } catch (const LeavableThread::LeftBehind&) {
            throw;
        } catch (...) {
            check = FailedCheck(fileName, std::current_exception());
        }
        run->Tell([&](FileDigestJob& to) { emit to.finished(run->number, check); });
    });
}
