// SPDX-License-Identifier: MIT
#include "main/file_digest_job.h"

namespace {

// Runs CheckFile on a worker thread, which emits progress and the result as signals; one atomic
// flag, read through the listener, carries the request to stop.
class Listener : public DigestProgress {
public:
    Listener(FileDigestJob& job, const std::atomic<bool>& stop) : job_(job), stop_(stop) {}
    void Report(std::int32_t percent) override { emit job_.progress(percent); }
    bool StopRequested() override { return stop_.load(std::memory_order_relaxed); }

private:
    FileDigestJob& job_;
    const std::atomic<bool>& stop_;
};

}  // namespace

FileDigestJob::FileDigestJob(QObject* parent) : QObject(parent) {}

FileDigestJob::~FileDigestJob() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void FileDigestJob::Start(const QString& fileName) {
    // Even a finished run must be joined: assigning to a joinable std::thread calls
    // std::terminate.
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    // The name is captured by value, since the caller's may be gone before the thread reads it.
    worker_ = std::thread([this, fileName] {
        Listener listener(*this, stop_);
        const FileCheck check = CheckFile(fileName, &listener);
        emit finished(check);
    });
}
