// SPDX-License-Identifier: MIT
// The window that checks a whole checksum list, opened by the file manager's verb on a list
// (zorv-md5 --check-window LIST): each file of the list with its status, a progress bar with
// the bytes done and the speed, Stop (or Escape), and the totals at the end.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "digest/checksum_list.h"
#include "digest/file_batch.h"

class ListCheckWindow : public QWidget {
    Q_OBJECT
public:
    // Reads the list (a path as the command line gives it) and starts checking its files.
    explicit ListCheckWindow(const QString& list, QWidget* parent = nullptr);
    // Stops a check under way and waits for it.
    ~ListCheckWindow() override;

    bool Finished() const { return finished_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry {
        std::string name;
        MD5Digest expected;
        std::uint64_t size;
    };

    void ReadList(const QString& list);
    void Start();
    void TakeResults();
    void ShowTotals();
    void Stop();

    QTreeWidget* files_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* stopOrClose_;
    QTimer refresh_;

    std::vector<Entry> entries_;
    std::string folder_;
    std::size_t improper_ = 0;
    std::uint64_t totalBytes_ = 0;
    std::chrono::steady_clock::time_point started_;
    std::atomic<std::uint64_t> bytesDone_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> workerDone_{false};
    std::size_t nextToHand_ = 0;  // under the batch's lock
    std::mutex resultsLock_;
    std::vector<std::pair<std::size_t, FileBatchResult>> results_;
    std::size_t counts_[4] = {};  // OK, wrong, missing, unreadable
    bool finished_ = false;
    std::thread worker_;
};
