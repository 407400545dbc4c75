// SPDX-License-Identifier: MIT
// The file check of the Calculate button on a thread of its own, so that the window answers
// during a digest exactly as at rest. Progress and the result reach the window as queued signals;
// a stop is a flag the digest reads between its steps.
#pragma once

#include <QObject>

#include <atomic>
#include <thread>

#include "common/file_check.h"

class FileDigestJob : public QObject {
    Q_OBJECT
public:
    explicit FileDigestJob(QObject* parent = nullptr);
    // Stops a check under way and waits for its thread, which ends at its next step.
    ~FileDigestJob() override;

    // Starts checking the file; one check at a time, and the last one has finished.
    void Start(const QString& fileName);
    // The check under way ends at its next step, as Stopped.
    void Stop() { stop_ = true; }

signals:
    // Emitted on the check's thread: each percentage as FileDigest reports it, then the result.
    void progress(int percent);
    void finished(const FileCheck& check);

private:
    std::atomic<bool> stop_{false};
    std::thread worker_;
};
