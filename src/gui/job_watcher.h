// SPDX-License-Identifier: MIT
// A job's word, from any of its threads, that something changed (outcomes ready, the end, a step
// of progress), turned into a call of `changed` on the watcher's own thread. At most one call is
// pending at a time, however many words come: the window then takes everything there is, so a
// flood of outcomes costs a bounded number of events, and nothing wakes the window's thread when
// nothing happened. The job may outlive the watcher (a read left behind): what the job holds is a
// share of a small link, which the watcher cuts when it goes.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class JobWatcher : public QObject {
    Q_OBJECT

public:
    explicit JobWatcher(QObject* parent = nullptr);
    ~JobWatcher() override;
    JobWatcher(const JobWatcher&) = delete;
    JobWatcher& operator=(const JobWatcher&) = delete;

    // For the job's settings: callable on any thread, quick, never blocking for long.
    std::function<void()> Teller() const;
    // On the watcher's thread: one more call of `changed` later, as from the job (what was left
    // to take when a look at the job ran out of time).
    void Again();
    // The calls of `changed` so far.
    int Calls() const { return calls_; }

signals:
    void changed();

private:
    struct Link {
        std::mutex lock;
        JobWatcher* watcher = nullptr;  // under `lock`; null once the watcher is gone
        std::atomic<bool> pending{false};
        void Tell();
    };
    void Deliver();

    std::shared_ptr<Link> link_;
    int calls_ = 0;
};
