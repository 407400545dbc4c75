// SPDX-License-Identifier: MIT
// The file check of the Calculate button on a thread of its own, so that the window answers
// during a digest exactly as at rest. Progress and the result reach the window as queued signals,
// each with the number of the check it belongs to. A stop is heard at once: the check under way
// says nothing more, and the window need not wait for it, not even for a read that never returns.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

#include "jobs/file_check.h"
#include "jobs/leavable_thread.h"

class FileDigestJob : public QObject {
    Q_OBJECT
public:
    explicit FileDigestJob(QObject* parent = nullptr);
    // Stops a check under way without waiting for it (see the definition).
    ~FileDigestJob() override;

    // Starts checking the file, after stopping a check under way; returns the new check's number.
    std::uint64_t Start(const QString& fileName);
    // The check under way stops: it emits nothing more, and its thread ends at its next step or
    // when the system call it waits in returns.
    void Stop();

signals:
    // Emitted on the check's thread: each percentage as FileDigest reports it, then the result.
    // A slot connected directly must not wait for the job's own thread.
    void progress(std::uint64_t check, int percent);
    void finished(std::uint64_t check, const FileCheck& result);

private:
    struct Run;
    void StartThread(const QString& fileName);

    std::shared_ptr<Run> run_;
    LeavableThread thread_;  // run_'s
    std::uint64_t checks_ = 0;
};
