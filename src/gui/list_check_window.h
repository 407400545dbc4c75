// SPDX-License-Identifier: MIT
// The window that checks a whole checksum list, opened by the file manager's verb on a list
// (zorv-md5 --check-window LIST): each file of the list with its status and each improper line
// with its number (all rows, or the failures and improper lines only), the selected row's name
// and status in full below them, a progress bar with the bytes done and the speed, Stop (or
// Escape, which closes the window once the check has ended), and the totals at the end, with the
// first failure selected. The window shows at once, whatever the
// list's length: the rows are a model over compact records. The list core
// (digest/list_check.h) reads the list, takes the sizes and digests the files on its own thread;
// the window only shows what it streams. Names are taken from the list's folder, and only a
// regular file is taken as the list: a click on a FIFO must not hang.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>

#include "jobs/list_check.h"
#include "gui/job_watcher.h"
#include "gui/list_rows_model.h"
#include "gui/list_rows_view.h"

class ListCheckWindow : public QWidget {
    Q_OBJECT
public:
    // Starts checking the list (a path as the command line gives it).
    explicit ListCheckWindow(const QString& list, QWidget* parent = nullptr);
    // Leaves a check still under way to end on its own: nothing waits for a blocked read.
    ~ListCheckWindow() override;

    bool Finished() const { return finished_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void TakeOutcomes();
    void Show(const ListOutcome& outcome, std::vector<ListRowsModel::NewRow>& newRows);
    void ShowEnd();
    QString AlgorithmsFound() const;
    void Stop();

    ListRowsModel* rows_;
    ListRowsView* files_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* stopOrClose_;
    JobWatcher* watcher_;

    std::unique_ptr<ListCheck> check_;
    std::chrono::steady_clock::time_point started_;
    std::uint64_t totalBytes_ = 0;
    std::size_t improper_ = 0;
    QStringList algorithms_;  // of the entries, in the order met
    std::size_t counts_[4] = {};  // OK, wrong, missing, unreadable
    bool listRead_ = false;       // every entry is a row
    QString listError_;           // why the list could not be read
    bool stopped_ = false;
    bool finished_ = false;
};
