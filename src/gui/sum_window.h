// SPDX-License-Identifier: MIT
// The window that makes a checksum list, opened by the file manager's verb on a folder or on a
// selection of files (zorv-md5 --sum-window NAME...): before any file is read, the question
// whether an MD5SUMS already there may be replaced (No: nothing is done); then everything under
// the names digested, each file a row as it is done (all rows, or the failures only), with a
// progress bar (bytes and speed), the file at work, Stop (or Escape), and at the end MD5SUMS
// written into the folder, names relative to it. The window keeps the size it has: long names
// and summaries break or are cut rather than widening it.
//
// The list is named after its algorithm (SHA256SUMS, B2SUMS, MD5SUMS): the one asked for
// (--sum-window -a), else that of a list already in the folder, to make it again, else SHA-256,
// what lists are published with now. Another chosen makes the list of that one in a window of
// its own, in this one's place; the work under way here stops, a list written stays.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "jobs/sum_job.h"
#include "gui/job_watcher.h"
#include "gui/list_rows_model.h"
#include "gui/list_rows_view.h"

class SumWindow : public QWidget {
    Q_OBJECT
public:
    // Asks about an old list and starts the work once the event loop runs: the window shows first.
    explicit SumWindow(const QStringList& names, std::optional<DigestKind> algorithm = std::nullopt, QWidget* parent = nullptr);
    // A job under way is told to stop and left to end on its own: it writes nothing.
    ~SumWindow() override;

    bool Finished() const { return finished_; }
    // Where the list goes.
    const QString& ListPath() const { return listPath_; }
    DigestKind Algorithm() const { return settings_.kind; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Begin();
    void MakeAnother(int index);
    void TakeOutcomes();
    void ShowProgress();
    void Finish();
    void Stop();
    // The end of the summary when the list was not written, or nothing when it was.
    QString WriteList();

    QComboBox* algorithm_;
    ListRowsModel* rows_;
    ListRowsView* files_;
    QLabel* current_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* stopOrClose_;
    JobWatcher* watcher_;

    QStringList names_;
    QString listPath_;
    SumJobSettings settings_;
    std::unique_ptr<SumJob> job_;
    std::string lines_;  // the list, as it is made
    std::chrono::steady_clock::time_point started_;
    std::size_t listed_ = 0;
    std::size_t unreadable_ = 0;
    bool broken_ = false;    // the work ended early on an error of its own
    QString failure_;        // its reason
    bool replace_ = false;   // the user let an old list be replaced before the work began
    bool kept_ = false;      // the user kept the old list: nothing was done
    bool stopped_ = false;
    bool finished_ = false;
};
